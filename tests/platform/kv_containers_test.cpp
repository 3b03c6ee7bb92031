/*
 * Checks the ordered key-value map and its list, whose elements count from one: reads by key and
 * by path such as "//service[2].controlURL", counting of list members, first-insertion order kept
 * through JSON output and parsing, merging and refusal in FromJSON, replacement of invalid bytes,
 * and copies that do not share changes. Most tests start from the same sample record, whose
 * service member is a two-element list of maps, so paths into it have a known answer.
 */
#include <gtest/gtest.h>

#include "platform/kv_list.h"
#include "platform/kv_map.h"

namespace vantrel {
namespace {

// A device record as the registry builds it: plain members and a service list.
KvMap SampleRecord() {
    KvList services;
    // CreateStoreMap takes alternating keys and values, so each call here builds a map with two
    // members.
    services.AppendMap(CreateStoreMap("serviceId", "urn:upnp-org:serviceId:ConnectionManager",
                                      "controlURL", "/cm/control"));
    services.AppendMap(CreateStoreMap("serviceId", "urn:upnp-org:serviceId:AVTransport",
                                      "controlURL", "/avt/control"));
    // The values cover text, integer, floating point, boolean and a nested list, so the tests
    // below can see how GetString renders each kind.
    return CreateStoreMap("uuid", "abcd-1234", "name", "客厅电视", "port", 49152, "ratio", 1.5,
                          "live", true, "service", services);
}

TEST(KvMapTest, ReadsValuesByKeyAndPath) {
    const KvMap record = SampleRecord();
    const struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"uuid", "abcd-1234"},
        {"name", "客厅电视"},
        {"//uuid", "abcd-1234"},
        {"//service[1].controlURL", "/cm/control"},
        {"//service[2].controlURL", "/avt/control"},
        {"service[2].serviceId", "urn:upnp-org:serviceId:AVTransport"},
        {"port", "49152"},  // numbers read as decimal text
        {"ratio", "1.5"},
        {"live", "true"},
        // Missing values, out-of-range and malformed indexes read as empty text.
        {"missing", ""},
        {"//service[3].controlURL", ""},
        {"//service[0].controlURL", ""},
        {"//service[x].controlURL", ""},
        {"//service[2", ""},
        {"//service[2].", ""},
        {"//service[2].missing", ""},
        {"uuid[1]", ""},
        {"uuid.inner", ""},
        {"", ""},
    };
    // The "//" prefix and a bare key read alike, and list indexes count from 1, so [0] and [3] on
    // two services are out of range, like every malformed form, and read as empty.
    for (const auto& c : cases) {
        EXPECT_EQ(record.GetString(c.expr), c.expected) << c.expr;
    }
}

// Lookup by the exact key comes first, so "a.b" is found as written instead of being split into a
// member and a sub-key.
TEST(KvMapTest, KeysWithPathCharactersReadAsWritten) {
    KvMap map;
    map.SetString("a.b", "dotted");
    map.SetString("端口", "16789");
    EXPECT_EQ(map.GetString("a.b"), "dotted");
    EXPECT_EQ(map.GetString("端口"), "16789");
}

// Count reports only list members: a text member, a missing key and an empty list all give 0, so 0
// cannot tell a missing list from an empty one.
TEST(KvMapTest, CountsListsOnly) {
    const KvMap record = SampleRecord();
    EXPECT_EQ(record.Count("service"), 2);
    EXPECT_EQ(record.Count("//service"), 2);
    EXPECT_EQ(record.Count("uuid"), 0);
    EXPECT_EQ(record.Count("missing"), 0);
    EXPECT_EQ(CreateStoreMap("service", KvList()).Count("service"), 0);
}

TEST(KvMapTest, MembersKeepFirstInsertionOrder) {
    KvMap map;
    map.SetString("zeta", "1");
    map.SetString("alpha", "2");
    map.SetString("mid", "3");
    map.SetString("zeta", "4");  // replacing keeps the first position
    EXPECT_EQ(map.GetKeys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    // ToJSON(false) writes compact output with no spaces, with members in first-insertion order
    // and not sorted by key.
    EXPECT_EQ(map.ToJSON(false), R"({"zeta":"4","alpha":"2","mid":"3"})");
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.ToJSON(false), "{}");
}

TEST(KvMapTest, JsonRoundTripKeepsOrderAndEscapes) {
    KvMap record = SampleRecord();
    record.SetString("quoted", "say \"hi\" \\ bye");
    const std::string json = record.ToJSON(false);
    // rfind with position 0 tests that the output starts with this prefix: the integer port is
    // written without quotes and members keep the record's order.
    EXPECT_EQ(json.rfind(R"({"uuid":"abcd-1234","name":"客厅电视","port":49152,)", 0), 0u) << json;

    KvMap copy;
    ASSERT_TRUE(copy.FromJSON(json));
    // Writing the parsed copy again gives the same bytes, so the escaped quotes and backslash
    // survive the round trip.
    EXPECT_EQ(copy.ToJSON(false), json);
    EXPECT_EQ(copy.GetKeys(), record.GetKeys());
    EXPECT_EQ(copy.GetString("quoted"), "say \"hi\" \\ bye");
    EXPECT_EQ(copy.GetString("//service[2].controlURL"), "/avt/control");
}

TEST(KvMapTest, FromJsonAddsMembersAndRejectsNonObjects) {
    KvMap map = CreateStoreMap("kept", "yes");
    // FromJSON adds to the existing map: "kept" stays first and the parsed members follow in
    // document order.
    EXPECT_TRUE(map.FromJSON(R"({"b":1,"a":"x"})"));
    EXPECT_EQ(map.GetKeys(), (std::vector<std::string>{"kept", "b", "a"}));
    // Empty text, an array, a bare string, a cut-off object, trailing text and a misspelled
    // literal are all refused, and the key check after the loop shows none of them added a member.
    for (const char* bad : {"", "[1,2]", "\"text\"", "{\"open\":", "{} trailing", "nul"}) {
        EXPECT_FALSE(map.FromJSON(bad)) << bad;
    }
    EXPECT_EQ(map.GetKeys(), (std::vector<std::string>{"kept", "b", "a"}));
}

TEST(KvMapTest, InvalidUtf8NeverBreaksJsonOutput) {
    // Texts arrive from the network; a broken sequence must not make ToJSON fail.
    const KvMap map = CreateStoreMap("name", std::string("TV\xff\xfe"));
    // Each of the two bad bytes becomes its own three-byte replacement sequence, and the valid
    // prefix "TV" is kept.
    EXPECT_EQ(map.ToJSON(false), "{\"name\":\"TV\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

TEST(KvMapTest, CopiesAreIndependent) {
    KvMap original = SampleRecord();
    KvMap clone = original;
    // Writing a member through the clone must leave the original's member unchanged.
    clone.SetString("uuid", "other");
    EXPECT_EQ(original.GetString("uuid"), "abcd-1234");
}

TEST(KvListTest, NumbersElementsFromOne) {
    KvList list;
    list.AppendMap(CreateStoreMap("uuid", "first"));
    list.AppendMap(CreateStoreMap("uuid", "second"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetString(1, "uuid"), "first");
    EXPECT_EQ(list.GetString(2, "uuid"), "second");

    KvMap into = CreateStoreMap("stale", "value");
    // A successful GetMap replaces the target's content instead of merging, so "stale" is gone
    // from the output.
    EXPECT_TRUE(list.GetMap(2, into));
    EXPECT_EQ(into.ToJSON(false), R"({"uuid":"second"})");
    // For 0, past the end and negative indexes, GetMap fails and still empties the target, so
    // stale content never survives a failed lookup.
    for (int missing : {0, 3, -1}) {
        EXPECT_FALSE(list.GetMap(missing, into)) << missing;
        EXPECT_TRUE(into.Empty()) << missing;
        EXPECT_EQ(list.GetString(missing, "uuid"), "") << missing;
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace vantrel
