#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// What a DIDL-Lite document (a controller's CurrentURIMetaData, a renderer's
// CurrentTrackMetaData) says of its item; members it does not say stay empty.
struct DidlLiteItem {
    std::string title;      // dc:title, at most limits::kMaxCaptureTitleBytes
    std::string upnpClass;  // "object.item.videoItem"
    std::string mimeType;   // from the res element's protocolInfo: "video/mp4"
    std::string subtitle;   // the subtitle file's address, when the item names one
};

// Reads the metadata as the SOAP request carried it, entities decoded once.
// Apps that escape the document twice, or the title's entities twice, are
// read as meant. Metadata that is no XML, longer than
// limits::kMaxCastMetadataBytes, or declares entities gives nothing.
DidlLiteItem ReadDidlLite(std::string_view metadata);

// A DIDL-Lite document describing `mediaAddress` as one item: a title, a
// upnp:class and a res element whose protocolInfo names the MIME type ("*"
// when there is none we know). Title and type come from `localPath`, the file
// the address serves, when given (its name, not the server's "/1"); else
// from the address's last path segment; `title`, when given, instead. Values
// are XML-escaped inside the document; as a SOAP argument the whole
// document is escaped once more, like any text.
// What a probe of the media adds to its res element.
struct ResourceFacts {
    std::string mimeType;        // instead of the type the name suggests
    std::string features;        // the protocolInfo's fourth field; the usual one when empty
    double durationSeconds = 0;  // duration="H:MM:SS.mmm": TVs show a seek bar with it
    int width = 0;               // resolution="WxH"
    int height = 0;
    long long sizeBytes = 0;  // size
    // A UTF-8 SubRip file to show with it: a text/srt res, and Samsung's
    // sec:CaptionInfoEx and sec:CaptionInfo, where TVs look for subtitles.
    std::string subtitleAddress;
};
std::string DidlLiteFor(const std::string& mediaAddress, const std::string& localPath = {},
                        const std::string& title = {}, const ResourceFacts* facts = nullptr);

// The title a file or address gets when nothing names it: its last path
// segment, percent-decoded where that gives text ("直播.m3u8").
std::string TitleOf(const std::string& addressOrPath);

// "H:MM:SS.mmm", as DIDL-Lite durations are written.
std::string DidlDuration(double seconds);

// The MIME type of a path's extension without parameters ("video/mp4"), or
// "*" when the extension is unknown.
std::string MimeTypeOfPath(const std::string& path);

}  // namespace vantrel
