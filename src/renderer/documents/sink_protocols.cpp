#include "renderer/documents.h"

namespace vantrel::renderer {

// What the renderer accepts, for ConnectionManager's SinkProtocolInfo: the
// media types phone apps cast, one entry per line.
const std::string_view kSinkProtocolInfo =
    "http-get:*:video/mp4:*,"
    "http-get:*:video/x-matroska:*,"
    "http-get:*:video/webm:*,"
    "http-get:*:video/mpeg:*,"
    "http-get:*:video/mp2t:*,"
    "http-get:*:video/quicktime:*,"
    "http-get:*:video/x-msvideo:*,"
    "http-get:*:video/x-flv:*,"
    "http-get:*:video/3gpp:*,"
    "http-get:*:video/x-ms-wmv:*,"
    "http-get:*:application/vnd.apple.mpegurl:*,"
    "http-get:*:application/x-mpegurl:*,"
    "http-get:*:audio/mpegurl:*,"
    "http-get:*:audio/x-mpegurl:*,"
    "http-get:*:application/dash+xml:*,"
    "http-get:*:audio/mpeg:*,"
    "http-get:*:audio/mp4:*,"
    "http-get:*:audio/aac:*,"
    "http-get:*:audio/flac:*,"
    "http-get:*:audio/x-flac:*,"
    "http-get:*:audio/wav:*,"
    "http-get:*:audio/x-wav:*,"
    "http-get:*:audio/ogg:*,"
    "http-get:*:image/jpeg:*,"
    "http-get:*:image/png:*,"
    "http-get:*:image/gif:*";

}  // namespace vantrel::renderer
