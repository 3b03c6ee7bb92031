/*
 * Builds the XML texts the renderer sends: action responses and UPnP faults wrapped in one fixed
 * SOAP envelope, and GENA property sets for events. Values are escaped with
 * HtmlspecialcharsEncode, while element names are inserted as given.
 */
#include "renderer/soap_answers.h"

#include "platform/html_escape.h"

namespace vantrel {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
    "   <s:Body>\n";
constexpr std::string_view kTail =
    "   </s:Body>\n"
    "</s:Envelope>";

}  // namespace

std::string SoapAnswer(std::string_view serviceType, std::string_view action,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    // For the action "GetVolume", the element is "u:GetVolumeResponse", with the service type
    // declared as its u namespace.
    const std::string element = "u:" + std::string(action) + "Response";
    std::string answer(kHead);
    answer += "      <" + element + " xmlns:u=\"" + std::string(serviceType) + "\">";
    // An action without outputs, such as SetMute, yields the response element with nothing between
    // its tags.
    if (values.empty()) {
        answer += "</" + element + ">\n";
    } else {
        answer += "\n";
        for (const auto& [name, value] : values) {
            // Only the value is escaped; the name is written as it stands.
            answer +=
                "         <" + name + ">" + HtmlspecialcharsEncode(value) + "</" + name + ">\n";
        }
        answer += "      </" + element + ">\n";
    }
    answer += kTail;
    return answer;
}

std::string SoapFaultAnswer(UpnpError error) {
    // The errorCode is the enum's numeric value, and the description comes from UpnpErrorText.
    return std::string(kHead) +
           "      <s:Fault>\n"
           "         <faultcode>s:Client</faultcode>\n"
           "         <faultstring>UPnPError</faultstring>\n"
           "         <detail>\n"
           "            <UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">\n"
           "               <errorCode>" +
           std::to_string(static_cast<int>(error)) +
           "</errorCode>\n"
           "               <errorDescription>" +
           std::string(UpnpErrorText(error)) +
           "</errorDescription>\n"
           "            </UPnPError>\n"
           "         </detail>\n"
           "      </s:Fault>\n" +
           std::string(kTail);
}

std::string EventPropertySet(const std::vector<std::pair<std::string, std::string>>& properties) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n";
    for (const auto& [name, value] : properties) {
        // Each value is escaped even when it is itself an XML document, such as a LastChange
        // event, so it travels as text.
        body += "   <e:property>\n      <" + name + ">" + HtmlspecialcharsEncode(value) + "</" +
                name + ">\n   </e:property>\n";
    }
    body += "</e:propertyset>\n";
    return body;
}

}  // namespace vantrel
