#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// What a controller's CurrentURIMetaData (DIDL-Lite) says of the media it
// casts; members it does not say stay empty.
struct CastMetadata {
    std::string title;      // dc:title, at most limits::kMaxCaptureTitleBytes
    std::string upnpClass;  // "object.item.videoItem"
    std::string mimeType;   // from the res element's protocolInfo: "video/mp4"
};

// Reads the metadata as the SOAP request carried it, entities decoded once.
// Apps that escape the document twice, or the title's entities twice, are
// read as meant. Metadata that is no XML, longer than
// limits::kMaxCastMetadataBytes, or declares entities gives nothing.
CastMetadata ReadCastMetadata(std::string_view metadata);

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutAtCharacter(std::string_view text, size_t maxBytes);

// A title as the program shows it: control characters and the characters
// that reorder text (bidi controls) are written out as "\x07" or "\u202E",
// so that a title can never reformat a row or a terminal.
std::string DisplayableTitle(std::string_view title);

}  // namespace vantrel
