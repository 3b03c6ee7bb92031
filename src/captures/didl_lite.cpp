/*
 * Reads and writes DIDL-Lite, the XML carrying a cast's metadata. ReadDidlLite parses with
 * pugixml, retries once on a copy decoded once more, and takes title, class, type and subtitle
 * from the item and its res elements. DidlLiteFor builds a one-item document as escaped text,
 * choosing title and type from the given title, local file, address or ResourceFacts.
 */
#include "captures/didl_lite.h"

#include <cstdio>

#include <pugixml.hpp>

#include <cctype>

#include "captures/display_text.h"

#include "platform/html_escape.h"
#include "platform/limits.h"
#include "platform/media_types.h"
#include "platform/percent_encoding.h"
#include "platform/text_encoding.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "support/xml_local_names.h"

namespace vantrel {
namespace {

// The search covers the whole text, so such a marker even inside a title or attribute makes the
// load fail.
bool Load(pugi::xml_document& document, std::string_view text) {
    // A DOCTYPE may declare entities; pugixml never expands them, but there is
    // no reason to read such a document at all.
    if (text.find("<!DOCTYPE") != std::string_view::npos ||
        text.find("<!ENTITY") != std::string_view::npos)
        return false;
    return document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
}

// Some Android apps escape the title's entities once more than the document
// ("Tom &amp;amp; Jerry"): decoded once more when that is what is left.
std::string Unescaped(const std::string& title) {
    // Any of these left after parsing means the title still holds entities; it is then decoded
    // once, otherwise returned as it was.
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"}) {
        if (title.find(entity) != std::string::npos) return HtmlspecialcharsDecode(title);
    }
    return title;
}

std::string MimeTypeOf(const char* protocolInfo) {
    // protocol:network:contentFormat:additionalInfo
    const std::string_view info(protocolInfo);
    // The type lies between the second and third colons: "http-get:*:video/mp4:DLNA.ORG_OP=01" has
    // them at 10 and 20, so substr(11, 9) is "video/mp4". Fewer than two colons or a "*" type give
    // empty.
    const size_t first = info.find(':');
    const size_t second = first == std::string_view::npos ? first : info.find(':', first + 1);
    if (second == std::string_view::npos) return {};
    const size_t third = info.find(':', second + 1);
    const std::string_view type = info.substr(
        second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
    return type == "*" ? std::string() : std::string(type);
}

// The path of the address without query or fragment.
std::string PlainPath(const std::string& mediaAddress) {
    const std::string path = UrlPath(mediaAddress);
    return path.substr(0, path.find_first_of("?#"));
}

// "%E7%9B%B4%E6%92%AD.m3u8" as a person reads it; as written when decoding
// gives no text.
std::string ReadableSegment(const std::string& segment) {
    const std::string decoded = PercentDecoded(segment);
    // Decoding is kept only when it holds no NUL and ValidUtf8 leaves it unchanged; "%FF" decodes
    // to a byte no UTF-8 text contains, so it stays as written.
    const bool text = decoded.find('\0') == std::string::npos && ValidUtf8(decoded) == decoded;
    return text ? decoded : segment;
}

// Types renderers and apps give subtitle files in a res element.
bool IsSubtitleType(std::string_view type) {
    for (std::string_view subtitleType : {"text/srt", "text/x-srt", "application/x-subrip",
                                          "text/vtt", "text/x-ass", "text/x-ssa", "smi/caption"}) {
        if (AsciiLower(type) == subtitleType) return true;
    }
    return false;
}

std::string UpnpClassOf(const std::string& mimeType) {
    // Prefixes are matched case-sensitively; any other type, the "*" wildcard included, counts as
    // video.
    if (mimeType.starts_with("audio/")) return "object.item.audioItem.musicTrack";
    if (mimeType.starts_with("image/")) return "object.item.imageItem.photo";
    return "object.item.videoItem";
}

}  // namespace

std::string MimeTypeOfPath(const std::string& path) {
    const std::string type(ContentTypeForPath(path));
    // ContentTypeForPath's octet-stream is reported as "*"; other types lose parameters from ';'
    // on, so "text/plain; charset=utf-8" becomes "text/plain".
    return type == "application/octet-stream" ? "*" : type.substr(0, type.find(';'));
}

std::string DidlDuration(double seconds) {
    // Rounded to whole milliseconds, then split: 3725.5 s is 3725500 ms, so 1 hour, 62 % 60 = 2
    // minutes, 3725 % 60 = 5 seconds, 500 ms: "1:02:05.500". Hours never wrap.
    const long long milliseconds = static_cast<long long>(seconds * 1000 + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", milliseconds / 3600000,
                  milliseconds / 60000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

std::string TitleOf(const std::string& addressOrPath) {
    const std::string path =
        addressOrPath.find("://") == std::string::npos ? addressOrPath : PlainPath(addressOrPath);
    return ReadableSegment(path.substr(path.rfind('/') + 1));
}

std::string DidlLiteFor(const std::string& mediaAddress, const std::string& localPath,
                        const std::string& givenTitle, const ResourceFacts* facts) {
    const std::string path = localPath.empty() ? PlainPath(mediaAddress) : localPath;
    // A given title wins, then the last segment of the file or address; "Vantrel" when that too is
    // empty, as for an address ending in '/'.
    std::string title =
        givenTitle.empty() ? TitleOf(localPath.empty() ? mediaAddress : localPath) : givenTitle;
    if (title.empty()) title = "Vantrel";
    // Facts override type and features only where non-empty; each attribute below is written only
    // for positive values, resolution only when both sides are.
    const std::string mimeType =
        facts && !facts->mimeType.empty() ? facts->mimeType : MimeTypeOfPath(path);
    const std::string features =
        facts && !facts->features.empty()
            ? facts->features
            : "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    std::string attributes;
    if (facts && facts->durationSeconds > 0)
        attributes += " duration=\"" + DidlDuration(facts->durationSeconds) + "\"";
    if (facts && facts->width > 0 && facts->height > 0)
        attributes += " resolution=\"" + std::to_string(facts->width) + "x" +
                      std::to_string(facts->height) + "\"";
    if (facts && facts->sizeBytes > 0)
        attributes += " size=\"" + std::to_string(facts->sizeBytes) + "\"";
    const std::string subtitle =
        facts ? HtmlspecialcharsEncode(facts->subtitleAddress) : std::string();
    // The escaped subtitle address goes into three elements, and the sec namespace is declared
    // only when they are present.
    const std::string captions =
        subtitle.empty() ? std::string()
                         : "<res protocolInfo=\"http-get:*:text/srt:*\">" + subtitle +
                               "</res><sec:CaptionInfoEx sec:type=\"srt\">" + subtitle +
                               "</sec:CaptionInfoEx><sec:CaptionInfo sec:type=\"srt\">" + subtitle +
                               "</sec:CaptionInfo>";
    // The upnp:class follows the final type, so a "*" type is announced as a video item.
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"" +
           std::string(subtitle.empty() ? "" : " xmlns:sec=\"http://www.sec.co.kr/\"") +
           "><item id=\"0\" parentID=\"-1\" restricted=\"1\">"
           "<dc:title>" +
           HtmlspecialcharsEncode(title) + "</dc:title><upnp:class>" + UpnpClassOf(mimeType) +
           "</upnp:class><res protocolInfo=\"http-get:*:" + HtmlspecialcharsEncode(mimeType) + ":" +
           HtmlspecialcharsEncode(features) + "\"" + attributes + ">" +
           HtmlspecialcharsEncode(mediaAddress) + "</res>" + captions + "</item></DIDL-Lite>";
}

DidlLiteItem ReadDidlLite(std::string_view metadata) {
    DidlLiteItem read;
    if (metadata.empty() || metadata.size() > limits::kMaxCastMetadataBytes) return read;
    pugi::xml_document document;
    bool loaded = Load(document, metadata) && FindDescendant(document, "DIDL-Lite");
    std::string unescaped;
    // Retried on a copy decoded once more, only when the first parse failed and the text holds
    // "&lt;".
    if (!loaded && metadata.find("&lt;") != std::string_view::npos) {
        // Escaped twice: the SOAP reader's decoding left "&lt;DIDL-Lite ...".
        unescaped = HtmlspecialcharsDecode(std::string(metadata));
        loaded = Load(document, unescaped) && FindDescendant(document, "DIDL-Lite");
    }
    if (!loaded) return read;
    const pugi::xml_node item = FindDescendant(document, "item");
    // Fields come from the first item, else from the first container.
    const pugi::xml_node from = item ? item : FindDescendant(document, "container");
    read.title = CutAtCharacter(Unescaped(FindDescendant(from, "title").text().get()),
                                limits::kMaxCaptureTitleBytes);
    read.upnpClass = CutAtCharacter(FindDescendant(from, "class").text().get(), 128);
    // The media's type from its first res; a subtitle from a res of a
    // subtitle type, or from Samsung's sec:CaptionInfoEx / sec:CaptionInfo.
    std::string subtitle;
    // Every sibling from ElementChild's res on is walked, others skipped by local name so any
    // prefix works. A res typed "*" leaves mimeType empty for a later one; only the first subtitle
    // res counts.
    for (pugi::xml_node res = ElementChild(from, "res"); res; res = res.next_sibling()) {
        if (LocalName(res) != "res") continue;
        const std::string type = MimeTypeOf(res.attribute("protocolInfo").value());
        if (IsSubtitleType(type)) {
            if (subtitle.empty()) subtitle = TrimBlanks(res.text().get());
        } else if (read.mimeType.empty()) {
            read.mimeType = CutAtCharacter(type, 128);
        }
    }
    for (const char* caption : {"CaptionInfoEx", "CaptionInfo"}) {
        if (subtitle.empty()) subtitle = TrimBlanks(FindDescendant(from, caption).text().get());
    }
    // An over-long subtitle address is dropped whole, not cut.
    if (subtitle.size() <= limits::kMaxCaptureAddressBytes) read.subtitle = subtitle;
    return read;
}

}  // namespace vantrel
