/*
 * Publishes a local file, pushes its address to the renderer and tags a failed push with a type
 * the renderer's Sink list does not accept.
 */
#include "control/local_file_push.h"

#include "captures/didl_lite.h"

namespace vantrel {

PushResult PushLocalFile(const DeviceRecord& renderer, const std::string& path,
                         FileServer& server, SinkProtocolCache& sinks,
                         const std::atomic<bool>* cancel, std::string* address) {
    const std::optional<std::vector<std::string>> sink = sinks.SinkOf(renderer, cancel);
    const std::string mediaAddress = server.Publish(path, renderer.baseUrl);
    if (address) *address = mediaAddress;
    PushResult result = PushToRecord(renderer, mediaAddress, cancel, path);
    const std::string mimeType = MimeTypeOfPath(path);
    // With no Sink list known nothing is tagged, and a list that accepts the type leaves the
    // failure as the push reported it.
    if (!result.ok && sink && !SinkAccepts(*sink, mimeType))
        result.failure.typeNotListed = mimeType;
    return result;
}

}  // namespace vantrel
