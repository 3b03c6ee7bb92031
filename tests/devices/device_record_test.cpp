/*
 * Checks FindService, which looks up a service type in a DeviceRecord and returns the service's
 * paths together with the record's base URL. An exact type match wins; failing that, a later
 * version of the same service is accepted.
 */
#include <gtest/gtest.h>

#include "devices/device_record.h"

namespace vantrel {
namespace {

const std::string kAvTransport = "urn:schemas-upnp-org:service:AVTransport:1";

TEST(FindServiceTest, MatchesByNameThenByLaterVersion) {
    // Entry i gets control path "/" followed by i+1, so control names the entry that must be
    // found, and an empty string means none. With two later versions and no exact match, the first
    // one listed wins, not the highest. Version 0, a non-numeric version and a longer service name
    // are all rejected.
    const struct {
        std::vector<std::string> types;
        const char* control;
    } cases[] = {
        {{"urn:schemas-upnp-org:service:AVTransport:2", kAvTransport}, "/2"},  // exact first
        {{"urn:schemas-upnp-org:service:AVTransport:2"}, "/1"},                // Rygel
        {{"urn:schemas-upnp-org:service:AVTransport:3",
          "urn:schemas-upnp-org:service:AVTransport:2"},
         "/1"},
        {{"urn:schemas-upnp-org:service:avtransport:2"}, ""},  // names compare with case
        {{"urn:schemas-upnp-org:service:AVTransport:0"}, ""},
        {{"urn:schemas-upnp-org:service:AVTransport:x"}, ""},
        {{"urn:schemas-upnp-org:service:AVTransportX:2"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        DeviceRecord record;
        record.baseUrl = "http://tv";
        for (size_t i = 0; i < c.types.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            record.services.push_back({c.types[i], "id" + n, "/" + n, "/event" + n, "/scpd" + n});
        }
        const ServiceAddress found = FindService(record, kAvTransport);
        const std::string label = c.types.empty() ? "" : c.types.front();
        // The base URL comes back even when nothing is found, and found is true exactly when a
        // control path is expected.
        EXPECT_EQ(found.baseUrl, "http://tv") << label;
        EXPECT_EQ(found.controlPath, c.control) << label;
        EXPECT_EQ(found.found, *c.control != 0) << label;
        if (found.found) {
            // The event path carries the same number as the control path, which shows both come
            // from one entry.
            EXPECT_EQ(found.eventPath, "/event" + std::string(c.control + 1)) << label;
        }
    }
}

}  // namespace
}  // namespace vantrel
