/*
 * Builds the DIDL-Lite metadata sent with a media address. One path, the local file's or else the
 * address's own, yields both the title and, through its extension, the MIME type, which in turn
 * picks the upnp:class.
 */
#include "control/didl_lite.h"

#include <cctype>

#include "platform/html_escape.h"
#include "platform/media_types.h"
#include "platform/text_encoding.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

// The path of the address without query or fragment.
std::string PlainPath(const std::string& mediaAddress) {
    const std::string path = UrlPath(mediaAddress);
    // UrlPath's result is cut at the first '?' or '#', so "/v/a.mp4?x=1" yields "/v/a.mp4".
    return path.substr(0, path.find_first_of("?#"));
}

// "%E7%9B%B4%E6%92%AD.m3u8" as a person reads it; as written when decoding
// gives no text.
std::string ReadableSegment(const std::string& segment) {
    std::string decoded;
    for (size_t i = 0; i < segment.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded: "a%20b.mp4" becomes "a b.mp4", while a
        // trailing "%4" stays as written.
        if (segment[i] == '%' && i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
            decoded += static_cast<char>(std::stoi(segment.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    // The decoded bytes are used only when they hold no NUL and ValidUtf8 leaves them unchanged,
    // so a "%00" keeps the whole segment as written.
    const bool text = decoded.find('\0') == std::string::npos && ValidUtf8(decoded) == decoded;
    return text ? decoded : segment;
}

std::string UpnpClassOf(const std::string& mimeType) {
    if (mimeType.starts_with("audio/")) return "object.item.audioItem.musicTrack";
    if (mimeType.starts_with("image/")) return "object.item.imageItem.photo";
    // Anything else, the unknown type "*" included, is announced as video.
    return "object.item.videoItem";
}

}  // namespace

std::string MimeTypeOfPath(const std::string& path) {
    const std::string type(ContentTypeForPath(path));
    // ContentTypeForPath's generic answer counts as unknown; parameters are cut, so
    // "text/plain;charset=utf-8" gives "text/plain".
    return type == "application/octet-stream" ? "*" : type.substr(0, type.find(';'));
}

std::string DidlLiteFor(const std::string& mediaAddress, const std::string& localPath,
                        const std::string& givenTitle) {
    const std::string path = localPath.empty() ? PlainPath(mediaAddress) : localPath;
    // With no '/' in the path, rfind gives npos and npos + 1 is 0, so the whole path becomes the
    // title.
    std::string title =
        givenTitle.empty() ? ReadableSegment(path.substr(path.rfind('/') + 1)) : givenTitle;
    if (title.empty()) title = "Vantrel";
    const std::string mimeType = MimeTypeOfPath(path);
    // The title and the address are escaped; the class and the MIME type go in as they are.
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
           "<item id=\"0\" parentID=\"-1\" restricted=\"1\">"
           "<dc:title>" +
           HtmlspecialcharsEncode(title) + "</dc:title><upnp:class>" + UpnpClassOf(mimeType) +
           "</upnp:class><res protocolInfo=\"http-get:*:" + mimeType +
           ":DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000\">" +
           HtmlspecialcharsEncode(mediaAddress) + "</res></item></DIDL-Lite>";
}

}  // namespace vantrel
