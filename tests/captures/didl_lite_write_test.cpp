/*
 * Checks DidlLiteFor, which builds one DIDL-Lite item from a media address plus an optional
 * published local path, an optional given title and optional probed ResourceFacts, and
 * ReadDidlLite, which reads such an item back. The full expected strings fix element order,
 * namespaces and escaping exactly. The case table only looks for the title, the protocolInfo type
 * and the upnp:class inside the result.
 */
#include <gtest/gtest.h>

#include "captures/didl_lite.h"

namespace vantrel {
namespace {

TEST(DidlLiteTest, DescribesTheAddressByItsExtension) {
    // With nothing else given, the title is the address's last path segment without its query, and
    // the type follows the .m3u8 extension. Only XML-special characters are escaped: the & between
    // query values becomes &amp; inside res, while the space and the non-ASCII text stay as
    // written.
    EXPECT_EQ(DidlLiteFor("http://cdn/live/直播 1.m3u8?a=1&b=2"),
              "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
              "<item id=\"0\" parentID=\"-1\" restricted=\"1\">"
              "<dc:title>直播 1.m3u8</dc:title><upnp:class>object.item.videoItem</upnp:class>"
              "<res protocolInfo=\"http-get:*:application/vnd.apple.mpegurl:DLNA.ORG_OP=01;"
              "DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000\">"
              "http://cdn/live/直播 1.m3u8?a=1&amp;b=2</res></item></DIDL-Lite>");
    // Empty strings stand for an absent local path or title. The rows show that an upper-case
    // extension is still typed and a #fragment is dropped from the title. An address with no
    // extension or an empty last segment falls back to type * and videoItem, and to the name
    // Vantrel for the title. A local path names and types the item instead of /1, and a given
    // title is used over the address.
    const struct {
        const char* address;
        const char* localPath;   // the file our server publishes at the address
        const char* givenTitle;  // a phone app's own title, passed on
        const char* title;
        const char* type;
        const char* upnpClass;
    } cases[] = {
        {"http://h/Song.MP3", "", "", "Song.MP3",
         ":audio/mpeg:", "object.item.audioItem.musicTrack"},
        {"http://h/a/photo.jpg#x", "", "", "photo.jpg",
         ":image/jpeg:", "object.item.imageItem.photo"},
        {"http://10.0.0.5:16789/1?1765500000", "", "", "1", ":*:", "object.item.videoItem"},
        {"http://h/", "", "", "Vantrel", ":*:", "object.item.videoItem"},
        {"http://h/<b>&.mp4", "", "", "&lt;b&gt;&amp;.mp4", ":video/mp4:", "object.item.videoItem"},
        // A published local file is named and typed by the file, not by "/1".
        {"http://10.0.0.5:16789/1?1765500000", "/home/u/视频/家庭 聚会.mkv", "", "家庭 聚会.mkv",
         ":video/x-matroska:", "object.item.videoItem"},
        {"http://10.0.0.5:16789/1?1765500000", "/music/A&B.flac", "", "A&amp;B.flac",
         ":audio/flac:", "object.item.audioItem.musicTrack"},
        {"http://10.0.0.5:16789/1?1765500000", "/pics/cat.png", "", "cat.png",
         ":image/png:", "object.item.imageItem.photo"},
        // An address's last part as a person reads it; bytes that are no text stay escaped.
        {"http://h/tv/%E7%9B%B4%E6%92%AD.m3u8", "", "", "直播.m3u8",
         ":application/vnd.apple.mpegurl:", "object.item.videoItem"},
        {"http://h/%FF%00x.mp4", "", "", "%FF%00x.mp4", ":video/mp4:", "object.item.videoItem"},
        // The phone app's title goes on with its cast.
        {"http://cdn/v/index.m3u8", "", "第1集 <预告>", "第1集 &lt;预告&gt;",
         ":application/vnd.apple.mpegurl:", "object.item.videoItem"},
    };
    for (const auto& c : cases) {
        const std::string didl = DidlLiteFor(c.address, c.localPath, c.givenTitle);
        EXPECT_NE(didl.find(std::string("<dc:title>") + c.title + "</dc:title>"), std::string::npos)
            << didl;
        // type keeps its surrounding colons, so :*: matches only the wildcard type and :video/mp4:
        // cannot match a longer type that merely starts with it.
        EXPECT_NE(didl.find(std::string("protocolInfo=\"http-get:*") + c.type), std::string::npos)
            << didl;
        EXPECT_NE(didl.find(std::string("<upnp:class>") + c.upnpClass + "</upnp:class>"),
                  std::string::npos)
            << didl;
    }
}

// What a probe learned goes into the res element: the relayed stream's
// type and DLNA features, its length (a seek bar on TVs that need one),
// resolution and size.
TEST(DidlLiteTest, ProbedFactsDescribeTheResource) {
    ResourceFacts facts;
    facts.mimeType = "video/mp2t";
    facts.features =
        "DLNA.ORG_PN=AVC_TS_MP_HD_AAC_MULT5_ISO;DLNA.ORG_OP=10;DLNA.ORG_CI=1;"
        "DLNA.ORG_FLAGS=01700000000000000000000000000000";
    // 3725.5 seconds is 1 h, 2 min and 5.5 s, which the duration attribute writes as 1:02:05.500,
    // with milliseconds.
    facts.durationSeconds = 3725.5;
    facts.width = 1920;
    facts.height = 1080;
    facts.sizeBytes = 123456789;
    // The given title names the item although the address ends in media.ts. The probed MIME type
    // and feature string replace the default type and DLNA parameters, and resolution is written
    // width x height.
    EXPECT_EQ(DidlLiteFor("http://10.0.0.2:16790/r/ab/s0/media.ts", {}, "电影.mkv", &facts),
              "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
              "<item id=\"0\" parentID=\"-1\" restricted=\"1\">"
              "<dc:title>电影.mkv</dc:title><upnp:class>object.item.videoItem</upnp:class>"
              "<res protocolInfo=\"http-get:*:video/mp2t:DLNA.ORG_PN=AVC_TS_MP_HD_AAC_MULT5_ISO;"
              "DLNA.ORG_OP=10;DLNA.ORG_CI=1;DLNA.ORG_FLAGS=01700000000000000000000000000000\" "
              "duration=\"1:02:05.500\" resolution=\"1920x1080\" size=\"123456789\">"
              "http://10.0.0.2:16790/r/ab/s0/media.ts</res></item></DIDL-Lite>");
}

// A subtitle goes where TVs look for one: a text/srt res beside the media's,
// and Samsung's CaptionInfoEx and CaptionInfo; a reader finds it again.
TEST(DidlLiteTest, ASubtitleIsAnnouncedTheWaysTvsLookForIt) {
    ResourceFacts facts;
    facts.subtitleAddress = "http://10.0.0.2:16789/1.srt?20261214&x=1";
    // A subtitle address adds the sec namespace to the root, a second res typed text/srt with a
    // bare *, and two caption elements, each carrying the address with & escaped.
    const std::string didl =
        DidlLiteFor("http://10.0.0.2:16789/1?20261214", "/films/电影.mkv", {}, &facts);
    EXPECT_EQ(didl,
              "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
              "xmlns:sec=\"http://www.sec.co.kr/\">"
              "<item id=\"0\" parentID=\"-1\" restricted=\"1\">"
              "<dc:title>电影.mkv</dc:title><upnp:class>object.item.videoItem</upnp:class>"
              "<res protocolInfo=\"http-get:*:video/x-matroska:DLNA.ORG_OP=01;DLNA.ORG_CI=0;"
              "DLNA.ORG_FLAGS=01700000000000000000000000000000\">"
              "http://10.0.0.2:16789/1?20261214</res>"
              "<res protocolInfo=\"http-get:*:text/srt:*\">"
              "http://10.0.0.2:16789/1.srt?20261214&amp;x=1</res>"
              "<sec:CaptionInfoEx sec:type=\"srt\">http://10.0.0.2:16789/1.srt?20261214&amp;x=1"
              "</sec:CaptionInfoEx><sec:CaptionInfo sec:type=\"srt\">"
              "http://10.0.0.2:16789/1.srt?20261214&amp;x=1</sec:CaptionInfo></item></DIDL-Lite>");
    // Reading back undoes the escaping, so the subtitle comes out with a plain &, and the type is
    // the media res's type.
    const DidlLiteItem read = ReadDidlLite(didl);
    EXPECT_EQ(read.mimeType, "video/x-matroska");
    EXPECT_EQ(read.subtitle, "http://10.0.0.2:16789/1.srt?20261214&x=1");
}

}  // namespace
}  // namespace vantrel
