#include "control/didl_lite.h"

#include "platform/html_escape.h"
#include "platform/media_types.h"
#include "platform/url_parts.h"

namespace vantrel {
namespace {

// The path of the address without query or fragment.
std::string PlainPath(const std::string& mediaAddress) {
    const std::string path = UrlPath(mediaAddress);
    return path.substr(0, path.find_first_of("?#"));
}

std::string UpnpClassOf(const std::string& mimeType) {
    if (mimeType.starts_with("audio/")) return "object.item.audioItem.musicTrack";
    if (mimeType.starts_with("image/")) return "object.item.imageItem.photo";
    return "object.item.videoItem";
}

}  // namespace

std::string MimeTypeOfPath(const std::string& path) {
    const std::string type(ContentTypeForPath(path));
    return type == "application/octet-stream" ? "*" : type.substr(0, type.find(';'));
}

std::string DidlLiteFor(const std::string& mediaAddress, const std::string& localPath) {
    const std::string path = localPath.empty() ? PlainPath(mediaAddress) : localPath;
    std::string title = path.substr(path.rfind('/') + 1);
    if (title.empty()) title = "Vantrel";
    const std::string mimeType = MimeTypeOfPath(path);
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
