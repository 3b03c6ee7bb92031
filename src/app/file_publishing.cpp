#include "app/file_publishing.h"

#include "control/local_file.h"
#include "platform/url_parts.h"
#include "ssdp/local_addresses.h"

namespace vantrel {

std::string PublishForRenderer(AppState& state, const KvMap& record, const std::string& path) {
    state.publishedFilePath.Set(path);
    // The renderer's host, not the text after the base address's last "/":
    // a URLBase ending in "/" would leave nothing to match our address by.
    const std::string local = PickLocalAddress(UrlHost(record.GetString("url"), false));
    return PublishedAddress(local, state.fileServerPort, TimestampText());
}

}  // namespace vantrel
