/*
 * Checks the SOAP reader. It finds the element inside the envelope's body by local name whatever
 * namespace prefixes are used, and collects that element's children as ordered name and text
 * pairs. It also turns a Fault body into an error code and description. Malformed or empty input
 * gives no message, while well-formed XML without an envelope or with an empty body gives an empty
 * element name. A last test feeds an answer near the HTTP body cap and checks that reading stays
 * fast and keeps only a bounded number of values.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/limits.h"
#include "support/soap_message.h"

namespace vantrel {
namespace {

TEST(SoapMessageTest, ReadsTheBodysElementByLocalNamesWhateverThePrefixes) {
    const struct {
        const char* label;
        std::string body;
        bool wellFormed;
        const char* element;
        // Values are compared as an ordered list of pairs, so both names and their order count.
        std::vector<std::pair<std::string, std::string>> values;
    } cases[] = {
        {"s: and u:",
         "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body><u:GetMediaInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
         "<NrTracks>1</NrTracks><CurrentURI>http://a/b?x=1&amp;y=2</CurrentURI>"
         "</u:GetMediaInfoResponse></s:Body></s:Envelope>",
         true, "GetMediaInfoResponse", {{"NrTracks", "1"}, {"CurrentURI", "http://a/b?x=1&y=2"}}},
        {"SOAP-ENV: and prefixed values",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"e\"><SOAP-ENV:Body><m:Play xmlns:m=\"t\">"
         "<m:InstanceID>0</m:InstanceID><Speed><![CDATA[1]]></Speed></m:Play></SOAP-ENV:Body>"
         "</SOAP-ENV:Envelope>",
         true, "Play", {{"InstanceID", "0"}, {"Speed", "1"}}},
        {"no prefixes, text and comments between",
         "<Envelope><Body>\n <Stop>\n <!-- c --> <InstanceID>0</InstanceID>\n</Stop></Body>"
         "</Envelope>",
         true, "Stop", {{"InstanceID", "0"}}},
        {"no envelope", "<Body><Play/></Body>", true, "", {}},
        {"empty body", "<s:Envelope xmlns:s=\"e\"><s:Body/></s:Envelope>", true, "", {}},
        {"not XML", "<s:Envelope><s:Body><u:Play>", false, "", {}},
        {"empty", "", false, "", {}},
    };
    for (const auto& c : cases) {
        const std::optional<SoapMessage> message = ReadSoapMessage(c.body);
        ASSERT_EQ(message.has_value(), c.wellFormed) << c.label;
        if (!message) continue;
        EXPECT_EQ(message->element, c.element) << c.label;
        EXPECT_EQ(message->values, c.values) << c.label;
        // None of these answers produces a fault.
        EXPECT_FALSE(message->fault) << c.label;
    }
}

TEST(SoapMessageTest, FaultsGiveTheirUpnpErrorCodeAndText) {
    const struct {
        const char* label;
        std::string body;
        int code;
        const char* description;
    } cases[] = {
        {"UPnPError detail",
         "<s:Envelope xmlns:s=\"e\"><s:Body><s:Fault><faultcode>s:Client</faultcode>"
         "<faultstring>UPnPError</faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:"
         "control-1-0\"><errorCode>701</errorCode><errorDescription>Transition not available"
         "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>",
         701, "Transition not available"},
        {"faultstring only",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"e\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
         "<faultstring>Server busy</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
         "</SOAP-ENV:Envelope>",
         0, "Server busy"},
        {"code that is no number",
         "<s:Envelope xmlns:s=\"e\"><s:Body><s:Fault><detail><errorCode>x</errorCode>"
         "</detail></s:Fault></s:Body></s:Envelope>",
         0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<SoapMessage> message = ReadSoapMessage(c.body);
        ASSERT_TRUE(message && message->fault) << c.label;
        // The fault's element is named "Fault" with its prefix removed, like any other body
        // element.
        EXPECT_EQ(message->element, "Fault") << c.label;
        EXPECT_EQ(message->fault->code, c.code) << c.label;
        EXPECT_EQ(message->fault->description, c.description) << c.label;
    }
}

// A renderer that answers with values up to the HTTP client's body cap: the
// answer is read quickly and only its first values are kept, with either
// prefix convention.
TEST(SoapMessageTest, AnEndlessListOfValuesIsReadQuicklyAndBounded) {
    for (const std::string prefix : {"s", "SOAP-ENV"}) {
        std::string values;
        // Each pass adds one element, such as the 10-byte "<V1>1</V1>" for i = 1, until the list
        // is within 4096 bytes of the cap, leaving room for the envelope around it.
        for (int i = 1; values.size() < limits::kHttpMaxBodyBytes - 4096; ++i) {
            values += "<V" + std::to_string(i) + ">" + std::to_string(i) + "</V" +
                      std::to_string(i) + ">";
        }
        const std::string answer = "<" + prefix + ":Envelope xmlns:" + prefix + "=\"e\"><" +
                                   prefix + ":Body><u:R xmlns:u=\"r\">" + values + "</u:R></" +
                                   prefix + ":Body></" + prefix + ":Envelope>";
        const auto started = std::chrono::steady_clock::now();
        const std::optional<SoapMessage> message = ReadSoapMessage(answer);
        // The two-second bound fails the test if reading slows sharply on a long list of values.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << prefix;
        ASSERT_TRUE(message) << prefix;
        const std::string last = std::to_string(limits::kMaxActionResponseValues);
        EXPECT_EQ(message->element, "R") << prefix;
        // Only the first kMaxActionResponseValues children are kept; the rest are dropped without
        // failing the read.
        ASSERT_EQ(message->values.size(), limits::kMaxActionResponseValues) << prefix;
        EXPECT_EQ(message->Value("V1"), "1") << prefix;
        EXPECT_EQ(message->Value("V" + last), last) << prefix;
        // The first name past the limit is absent, and Value gives empty text for a name it does
        // not hold.
        EXPECT_EQ(message->Value("V" + std::to_string(limits::kMaxActionResponseValues + 1)), "")
            << prefix;
    }
}

}  // namespace
}  // namespace vantrel
