/*
 * Tests how the device list is ordered and labelled. InListOrder sorts records so that the same
 * set always comes out in the same order, whatever order it arrived in. DistinctName adds the host
 * and port to a friendly name only when another record shares that name. The two helpers build
 * minimal records and pull out their uuids for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/device_order.h"

namespace vantrel {
namespace {

DeviceRecord Renderer(const std::string& name, const std::string& baseUrl, const std::string& uuid) {
    DeviceRecord record;
    record.friendlyName = name;
    record.baseUrl = baseUrl;
    record.uuid = uuid;
    return record;
}

// Collects the uuids in list order, so an ordering can be compared as a single vector.
std::vector<std::string> Uuids(const std::vector<DeviceRecord>& records) {
    std::vector<std::string> uuids;
    for (const DeviceRecord& record : records) uuids.push_back(record.uuid);
    return uuids;
}

// Two gmediarender of one name, Rygel, a TV: whatever order they answer in,
// the same set gets the same numbers.
TEST(DeviceOrderTest, TheSameSetGetsTheSameNumbersInAnyArrivalOrder) {
    // Records that share a name are ordered by base URL, and by uuid when the base URL is also the
    // same.
    std::vector<DeviceRecord> arrived = {
        Renderer("gmr-test", "http://10.91.0.3:49494/", "b-gmr"),
        Renderer("Rygel", "http://10.91.0.2:36977/", "rygel"),
        Renderer("gmr-test", "http://10.91.0.2:49494/", "a-gmr"),
        Renderer("客厅电视", "http://10.91.0.9:8080/", "tv"),
        Renderer("gmr-test", "http://10.91.0.2:49494/", "c-gmr"),  // same address: by uuid
    };
    const std::vector<std::string> expected = {"a-gmr", "c-gmr", "b-gmr", "rygel", "tv"};
    // next_permutation walks every ordering only when the range starts at its smallest one under
    // the same comparison. So the records are first sorted by uuid, and then all 120 arrival
    // orders of the five are tried.
    std::sort(arrived.begin(), arrived.end(),
              [](const DeviceRecord& a, const DeviceRecord& b) { return a.uuid < b.uuid; });
    do {
        EXPECT_EQ(Uuids(InListOrder(arrived)), expected);
    } while (std::next_permutation(arrived.begin(), arrived.end(),
                                   [](const DeviceRecord& a, const DeviceRecord& b) {
                                       return a.uuid < b.uuid;
                                   }));
}

TEST(DeviceOrderTest, TheAddressShowsBesideANameOnlyWhereTwoShareIt) {
    const std::vector<DeviceRecord> all = {
        Renderer("gmr-test", "http://10.91.0.2:49494/", "a"),
        Renderer("gmr-test", "http://10.91.0.3:49494/", "b"),
        Renderer("Rygel", "http://10.91.0.2:36977/", "c"),
    };
    // The shared name gets the host and port from baseUrl, with no scheme or trailing slash; the
    // unique name is returned unchanged.
    EXPECT_EQ(DistinctName(all[0], all), "gmr-test (10.91.0.2:49494)");
    EXPECT_EQ(DistinctName(all[1], all), "gmr-test (10.91.0.3:49494)");
    EXPECT_EQ(DistinctName(all[2], all), "Rygel");
}

}  // namespace
}  // namespace vantrel
