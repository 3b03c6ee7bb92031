/*
 * Feeds ReadDidlLite DIDL-Lite metadata in the shapes apps send, and checks the title, class, MIME
 * type and subtitle it reads out. Malformed, oversized or entity-expanding input must yield an
 * empty item. The last test checks that DisplayableTitle shows control and direction characters as
 * escapes instead of passing them through.
 */
#include <gtest/gtest.h>

#include "captures/didl_lite.h"
#include "captures/display_text.h"
#include "platform/html_escape.h"
#include "platform/limits.h"

namespace vantrel {
namespace {

// DIDL-Lite around one item, as apps write it.
std::string Didl(const std::string& title, const std::string& rest = {}) {
    // The title and the rest are inserted as given, so a caller writes entities already encoded.
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"1\" parentID=\"0\" "
           "restricted=\"1\"><dc:title>" +
           title + "</dc:title>" + rest + "</item></DIDL-Lite>";
}

// A cast's own subtitle, in the places apps put it: a res of a subtitle
// type (the media's type stays the first other res's), or Samsung's
// sec:CaptionInfoEx / sec:CaptionInfo.
TEST(CastMetadataTest, SubtitlesAsAppsSendThem) {
    // Declares the sec prefix on each caption element so the attributes parse as namespaced XML.
    const char* sec = "xmlns:sec=\"http://www.sec.co.kr/\"";
    const struct {
        const char* label;
        std::string rest;
        const char* type;
        const char* subtitle;
    } cases[] = {
        {"srt res after the media's",
         "<res protocolInfo=\"http-get:*:video/mp4:*\">http://cdn/a.mp4</res>"
         "<res protocolInfo=\"http-get:*:text/srt:*\">http://cdn/a.srt</res>",
         "video/mp4", "http://cdn/a.srt"},
        {"vtt res first",
         "<res protocolInfo=\"http-get:*:text/vtt:*\">\n  http://cdn/a.vtt \n</res>"
         "<res protocolInfo=\"http-get:*:application/x-mpegURL:*\">http://cdn/a.m3u8</res>",
         "application/x-mpegURL", "http://cdn/a.vtt"},
        {"CaptionInfoEx",
         std::string("<sec:CaptionInfoEx ") + sec +
             " sec:type=\"srt\">http://cdn/b.srt</sec:CaptionInfoEx>",
         "", "http://cdn/b.srt"},
        {"CaptionInfo",
         std::string("<sec:CaptionInfo ") + sec +
             " sec:type=\"smi\">http://cdn/b.smi</sec:CaptionInfo>",
         "", "http://cdn/b.smi"},
        {"a res beats CaptionInfo",
         std::string("<res protocolInfo=\"http-get:*:TEXT/SRT:*\">http://cdn/res.srt</res>"
                     "<sec:CaptionInfo ") +
             sec + ">http://cdn/caption.srt</sec:CaptionInfo>",
         "", "http://cdn/res.srt"},
        {"none", "<res protocolInfo=\"http-get:*:video/mp4:*\">http://cdn/a.mp4</res>", "video/mp4",
         ""},
        {"too long",
         "<res protocolInfo=\"http-get:*:text/srt:*\">http://cdn/" +
             std::string(limits::kMaxCaptureAddressBytes, 'x') + "</res>",
         "", ""},
    };
    for (const auto& c : cases) {
        // The title is fixed here, because only the type and subtitle vary between cases.
        const DidlLiteItem read = ReadDidlLite(Didl("t", c.rest));
        EXPECT_EQ(read.mimeType, c.type) << c.label;
        EXPECT_EQ(read.subtitle, c.subtitle) << c.label;
    }
}

// The metadata as the SOAP reader hands it over: entities decoded once.
TEST(CastMetadataTest, TitlesClassesAndTypesAsAppsSendThem) {
    // The MIME type comes from the third field of protocolInfo, between the second and third
    // colons.
    const std::string typed = Didl("片名",
                                   "<upnp:class>object.item.videoItem.movie</upnp:class>"
                                   "<res protocolInfo=\"http-get:*:video/mp4:DLNA.ORG_OP=01\">"
                                   "http://cdn/a.mp4</res>");
    // The entities nest three levels of ten, so c would expand to 1000 characters. The expected
    // result is an empty item, not the expanded title.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
        Didl("&c;");
    const struct {
        std::string metadata;
        const char* title;
        const char* upnpClass;
        const char* type;
    } cases[] = {
        {typed, "片名", "object.item.videoItem.movie", "video/mp4"},
        {Didl("Tom &amp; Jerry"), "Tom & Jerry", "", ""},
        {Didl("Tom &amp;amp; Jerry"), "Tom & Jerry", "", ""},  // the title's entities twice
        {HtmlspecialcharsEncode(Didl("晚间新闻 &amp; 天气")), "晚间新闻 & 天气", "",
         ""},  // all twice
        {Didl("&#x4E2D;&#25991;"), "中文", "", ""},
        {Didl(""), "", "", ""},
        {Didl("a", "<res protocolInfo=\"http-get:*:*:*\">x</res>"), "a", "", ""},
        {"", "", "", ""},
        {"NOT_IMPLEMENTED", "", "", ""},
        {"<DIDL-Lite><item><dc:title>cut", "", "", ""},
        {"<root><title>not DIDL</title></root>", "", "", ""},
        {bomb, "", "", ""},
        {Didl(std::string(limits::kMaxCastMetadataBytes, 'x')), "", "", ""},
    };
    for (const auto& c : cases) {
        const DidlLiteItem read = ReadDidlLite(c.metadata);
        EXPECT_EQ(read.title, c.title) << c.metadata.substr(0, 200);
        EXPECT_EQ(read.upnpClass, c.upnpClass) << c.metadata.substr(0, 200);
        EXPECT_EQ(read.mimeType, c.type) << c.metadata.substr(0, 200);
    }

    // A title of 600 bytes is cut down to exactly the title limit.
    const std::string longTitle = ReadDidlLite(Didl(std::string(600, 'x') + "中")).title;
    EXPECT_EQ(longTitle.size(), limits::kMaxCaptureTitleBytes);
    // Here the three-byte character would cross the limit, so it is dropped whole and the 511
    // ASCII bytes remain.
    const std::string cjk = ReadDidlLite(Didl(std::string(511, 'x') + "中")).title;
    EXPECT_EQ(cjk, std::string(511, 'x'));  // never half a character
}

TEST(CastMetadataTest, ControlAndDirectionCharactersAreShownNotObeyed) {
    const struct {
        std::string title;
        std::string shown;
    } cases[] = {
        {"plain 中文", "plain 中文"},
        {"bell\x07tab\tline\nend", "bell\\x07tab\\x09line\\x0Aend"},
        {"esc\x1b[31mred", "esc\\x1B[31mred"},
        {"del\x7f", "del\\x7F"},
        {"\xE2\x80\xAEtxt.exe", "\\u202Etxt.exe"},  // right-to-left override
        {"a\xE2\x81\xA6"
         "b",
         "a\\u2066b"},  // isolate
        {"c1\xC2\x85", "c1\\u0085"},
        {"dash \xE2\x80\x94 ok", "dash \xE2\x80\x94 ok"},  // a dash stays
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayableTitle(c.title), c.shown) << c.title;
}

}  // namespace
}  // namespace vantrel
