/*
 * Exercises the playback side against a fake renderer: ApplyEvent folding GENA property sets into
 * a PlaybackState, and media times parsed and written. It also covers the SOAP actions
 * RunPlaybackCommand sends with the Failure it reports, SinkAccepts against a renderer's Sink
 * list, and PushLocalFile working with FileServer and SinkProtocolCache. CaptureServer records
 * every raw request and answers through a callback, so tests read what was sent with SoapActionOf
 * and Between. Renderer builds the DeviceRecord, adding RenderingControl only when asked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "control/file_server.h"
#include "control/local_file_push.h"
#include "control/playback_command.h"
#include "control/playback_state.h"
#include "control/sink_protocols.h"
#include "helpers/capture_server.h"
#include "helpers/failure_value.h"
#include "platform/html_escape.h"
#include "platform/limits.h"

namespace vantrel {
namespace {

using testing::CaptureServer;
using Kind = PlaybackCommand::Kind;

// A property set as renderers send it: LastChange escaped once as text.
std::string Event(const std::string& lastChange) {
    // LastChange carries an Event document as text, so it is escaped once here; a twice-escaped
    // form is fed in separately below.
    return "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
           "<e:property><LastChange>" +
           HtmlspecialcharsEncode(lastChange) + "</LastChange></e:property></e:propertyset>";
}

// Wraps AVTransport changes for one InstanceID; changes under any other instance than "0" are
// expected to leave the state alone.
std::string Avt(const std::string& changes, const char* instance = "0") {
    return std::string(
               "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"") +
           instance + "\">" + changes + "</InstanceID></Event>";
}

TEST(PlaybackStateTest, EventsChangeWhatTheyName) {
    const std::string didl =
        "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><item><dc:title>晚间新闻 &amp; "
        "天气</dc:title></item></DIDL-Lite>";
    PlaybackState state;
    // The metadata attribute holds DIDL escaped once more, and its dc:title, itself holding &amp;,
    // must come out with a plain &.
    ASSERT_TRUE(ApplyEvent(
        state,
        Event(Avt("<TransportState val=\"PLAYING\"/><AVTransportURI val=\"http://cdn/a.m3u8\"/>"
                  "<CurrentTrackDuration val=\"0:45:00\"/><AVTransportURIMetaData val=\"" +
                  HtmlspecialcharsEncode(didl) + "\"/>"))));
    EXPECT_EQ(state.transportState, "PLAYING");
    EXPECT_EQ(state.uri, "http://cdn/a.m3u8");
    EXPECT_EQ(state.title, "晚间新闻 & 天气");
    EXPECT_EQ(state.duration, "0:45:00");

    // Another instance and unknown properties leave the state alone.
    ASSERT_TRUE(ApplyEvent(state, Event(Avt("<TransportState val=\"STOPPED\"/>", "1"))));
    ASSERT_TRUE(ApplyEvent(state, Event(Avt("<Speed val=\"2\"/>"))));
    EXPECT_EQ(state.transportState, "PLAYING");

    // RenderingControl: channel Master only.
    ASSERT_TRUE(ApplyEvent(
        state, Event("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\"><InstanceID "
                     "val=\"0\"><Volume channel=\"LF\" val=\"5\"/><Volume channel=\"Master\" "
                     "val=\"30\"/><Mute channel=\"Master\" val=\"1\"/></InstanceID></Event>")));
    // Only the Master channel counts: the LF volume of 5 is skipped, so volume becomes 30, and
    // Mute val 1 reads as true.
    EXPECT_EQ(state.volume, 30);
    EXPECT_EQ(state.mute, true);

    // Some Samsung TVs escape LastChange twice.
    const std::string twice =
        "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property><LastChange>" +
        HtmlspecialcharsEncode(
            HtmlspecialcharsEncode(Avt("<TransportState val=\"PAUSED_PLAYBACK\"/>"))) +
        "</LastChange></e:property></e:propertyset>";
    ASSERT_TRUE(ApplyEvent(state, twice));
    EXPECT_EQ(state.transportState, "PAUSED_PLAYBACK");

    // What is no property set is refused and changes nothing.
    const PlaybackState before = state;
    // Empty text, non-XML, a document that is no propertyset, and a DOCTYPE declaring an entity
    // are each refused; the state must still equal the copy taken before.
    for (const char* body : {"", "not xml", "<x/>", "<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>"})
        EXPECT_FALSE(ApplyEvent(state, body)) << body;
    EXPECT_EQ(state, before);
}

// A renderer's metadata is read by the rules a phone's cast is read by: no
// DOCTYPE, a title escaped twice read as meant, the title's length bounded.
TEST(PlaybackStateTest, TrackMetadataIsReadAsACastsIs) {
    // Inserts the title raw, so each case decides how it is escaped.
    const auto didl = [](const std::string& title) {
        return "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><item><dc:title>" + title +
               "</dc:title></item></DIDL-Lite>";
    };
    // A title escaped twice (&amp;amp;) reads as one &, and a whole DIDL escaped once more still
    // yields its title. A DOCTYPE or a missing DIDL-Lite root leaves the title empty. 600 bytes of
    // title are cut to limits::kMaxCaptureTitleBytes.
    const struct {
        std::string metadata;
        std::string title;
    } cases[] = {
        {didl("Tom &amp;amp; Jerry"), "Tom & Jerry"},
        {HtmlspecialcharsEncode(didl("新闻")), "新闻"},
        {"<!DOCTYPE d [<!ENTITY x \"y\">]>" + didl("&x;"), ""},
        {"<item><dc:title>no DIDL-Lite</dc:title></item>", ""},
        {didl(std::string(600, 'x')), std::string(limits::kMaxCaptureTitleBytes, 'x')},
    };
    for (const auto& c : cases) {
        PlaybackState state;
        // The return value is ignored; each case starts from a fresh state, so an empty title
        // means nothing was read.
        ApplyEvent(state, Event(Avt("<CurrentTrackMetaData val=\"" +
                                    HtmlspecialcharsEncode(c.metadata) + "\"/>")));
        EXPECT_EQ(state.title, c.title) << c.metadata;
    }
}

TEST(PlaybackStateTest, MediaTimesReadAndWritten) {
    // Three colon-separated fields are needed. "01:02:03" reads as 3600 + 120 + 3 = 3723, and a
    // fraction such as .000 is dropped. Minutes of 60, letters, two or four fields, a negative
    // hour, empty text and NOT_IMPLEMENTED all give nullopt.
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"0:00:00", 0},          {"1:02:03", 3723},         {"01:02:03", 3723},
        {"0:00:05.000", 5},      {"12:00:00", 43200},       {"NOT_IMPLEMENTED", std::nullopt},
        {"", std::nullopt},      {"1:02", std::nullopt},    {"0:60:00", std::nullopt},
        {"a:b:c", std::nullopt}, {"1:2:3:4", std::nullopt}, {"-1:00:00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMediaTime(c.text), c.seconds) << c.text;
    // Hours are written unpadded and minutes and seconds with two digits; a negative count such as
    // -5 comes out as 0:00:00.
    EXPECT_EQ(FormatMediaTime(0), "0:00:00");
    EXPECT_EQ(FormatMediaTime(3723), "1:02:03");
    EXPECT_EQ(FormatMediaTime(-5), "0:00:00");
}

std::string Ok(const std::string& element, const std::string& values = {}) {
    return CaptureServer::SoapAnswer(element, values);
}

// An HTTP 500 SOAP fault whose UPnPError carries the code and description that a Refused failure
// is expected to repeat.
std::string Fault(int code, const std::string& description) {
    return CaptureServer::Answer(
        500,
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
        "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
            std::to_string(code) + "</errorCode><errorDescription>" + description +
            "</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>");
}

// Takes the text between '#' and the closing quote of the SOAPAction header, that is, the bare
// action name; empty when the header is absent.
std::string SoapActionOf(const std::string& request) {
    const size_t at = request.find("SOAPAction: \"");
    if (at == std::string::npos) return {};
    const size_t hash = request.find('#', at);
    return request.substr(hash + 1, request.find('"', hash) - hash - 1);
}

// Returns what follows the first open up to the next close; empty when open is missing, and the
// rest of the text when close is missing.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t from = text.find(open);
    if (from == std::string::npos) return {};
    const size_t start = from + open.size();
    return text.substr(start, text.find(close, start) - start);
}

// AVTransport and ConnectionManager are always listed; RenderingControl is optional, so a test can
// show volume and mute need it.
DeviceRecord Renderer(const std::string& base, bool renderingControl) {
    DeviceRecord record;
    record.uuid = "tv";
    record.baseUrl = base;
    record.services = {
        {"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "/avt/e", "/avt.xml"},
        {"urn:schemas-upnp-org:service:ConnectionManager:1", "cm", "/cm", "/cm/e", "/cm.xml"}};
    if (renderingControl) {
        record.services.push_back(
            {"urn:schemas-upnp-org:service:RenderingControl:1", "rc", "/rc", "/rc/e", "/rc.xml"});
    }
    return record;
}

// What each command sends, and how a refusal reads. The renderer is at
// 0:00:50 of a 0:01:00 track.
TEST(PlaybackCommandTest, EachCommandSendsItsActionAndRefusalsGiveTheirReason) {
    std::function<std::optional<std::string>(const std::string&)> answer;
    CaptureServer renderer([&](const std::string& request) { return answer(request); });
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    // Reports 0:00:50 of a 0:01:00 track to GetPositionInfo and a bare success to every other
    // action, giving relative seeks and the end check their numbers.
    const auto position = [](const std::string& request) -> std::optional<std::string> {
        if (SoapActionOf(request) == "GetPositionInfo")
            return Ok("GetPositionInfoResponse",
                      "<RelTime>0:00:50</RelTime><TrackDuration>0:01:00</TrackDuration>");
        return Ok("R");
    };
    // From 50 s, SeekBy -30 sends 0:00:20, and SeekBy +10 reaches exactly the 60 s length and is
    // still sent. SeekBy -300 is held at 0:00:00, SetVolume 130 is capped at 100, and Play sends
    // Speed 1.
    const struct {
        PlaybackCommand command;
        std::string sent;  // action and the argument that matters, of the last request
    } cases[] = {
        {{Kind::Play, 0}, "Play 1"},
        {{Kind::Pause, 0}, "Pause "},
        {{Kind::Stop, 0}, "Stop "},
        {{Kind::SeekTo, 45}, "Seek REL_TIME 0:00:45"},
        {{Kind::SeekBy, -30}, "Seek REL_TIME 0:00:20"},
        {{Kind::SeekBy, 10}, "Seek REL_TIME 0:01:00"},    // to the end itself
        {{Kind::SeekBy, -300}, "Seek REL_TIME 0:00:00"},  // nor before the start
        {{Kind::SetVolume, 30}, "SetVolume 30"},
        {{Kind::SetVolume, 130}, "SetVolume 100"},
        {{Kind::SetMute, 1}, "SetMute 1"},
        {{Kind::SetMute, 0}, "SetMute 0"},
    };
    answer = position;
    for (const auto& c : cases) {
        const ActionOutcome outcome = RunPlaybackCommand(Renderer(base, true), c.command);
        EXPECT_TRUE(outcome.ok) << c.sent << ": ";
        // Only the last request is checked, since a relative seek first sends GetPositionInfo.
        const std::string request = renderer.Requests().back();
        const std::string action = SoapActionOf(request);
        std::string sent = action + " ";
        if (action == "Play") sent += Between(request, "<Speed>", "<");
        if (action == "Seek")
            sent += Between(request, "<Unit>", "<") + " " + Between(request, "<Target>", "<");
        if (action == "SetVolume") sent += Between(request, "<DesiredVolume>", "<");
        if (action == "SetMute") sent += Between(request, "<DesiredMute>", "<");
        EXPECT_EQ(sent, c.sent);
    }

    // Faults keep their code and description under the action that drew them. A NOT_IMPLEMENTED
    // RelTime gives NoPosition for GetPositionInfo. A target past the end gives SeekPastEnd with
    // target and length: SeekTo 90 gives 0:01:30, and SeekBy 30 from 50 s gives 80 s, written
    // 0:01:20.
    const struct {
        PlaybackCommand command;
        std::function<std::optional<std::string>(const std::string&)> answer;
        Failure failure;
    } refusals[] = {
        {{Kind::Pause, 0},
         [](const std::string&) { return Fault(701, "Transition not available"); },
         Failure{Failure::Kind::Refused, "Pause", 701, "Transition not available"}},
        {{Kind::SeekTo, 10},
         [](const std::string&) { return Fault(710, "Seek mode not supported"); },
         Failure{Failure::Kind::Refused, "Seek", 710, "Seek mode not supported"}},
        {{Kind::Play, 0},
         [](const std::string&) { return Fault(402, "Invalid Args"); },
         Failure{Failure::Kind::Refused, "Play", 402, "Invalid Args"}},
        {{Kind::SeekBy, 10},
         [](const std::string&) {
             return Ok("GetPositionInfoResponse", "<RelTime>NOT_IMPLEMENTED</RelTime>");
         },
         Failure{Failure::Kind::NoPosition, "GetPositionInfo"}},
        // Past the end of the one-minute track: refused before any Seek.
        {{Kind::SeekTo, 90},
         position,
         Failure{Failure::Kind::SeekPastEnd, "Seek", 0, "0:01:30", "0:01:00"}},
        {{Kind::SeekBy, 30},
         position,
         Failure{Failure::Kind::SeekPastEnd, "Seek", 0, "0:01:20", "0:01:00"}},
    };
    for (const auto& c : refusals) {
        answer = c.answer;
        const ActionOutcome outcome = RunPlaybackCommand(Renderer(base, true), c.command);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.failure, c.failure);
        // The last request being GetPositionInfo shows no Seek was sent.
        if (c.failure.kind == Failure::Kind::SeekPastEnd) {
            EXPECT_EQ(SoapActionOf(renderer.Requests().back()), "GetPositionInfo");
        }
    }

    // Without RenderingControl nothing is sent for volume and mute.
    const size_t sent = renderer.Requests().size();
    // The unchanged request count shows the refusal is decided without asking the renderer.
    const ActionOutcome volume = RunPlaybackCommand(Renderer(base, false), {Kind::SetVolume, 30});
    EXPECT_FALSE(volume.ok);
    EXPECT_EQ(volume.failure, (Failure{Failure::Kind::NoVolumeControl, "SetVolume"}));
    EXPECT_EQ(renderer.Requests().size(), sent);
}

TEST(SinkProtocolsTest, ATypeIsAcceptedByItsEntryOrAWildcard) {
    const std::vector<std::string> sink = {
        "http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520", "http-get:*:Audio/MPEG:*",
        "rtsp-rtp-udp:*:video/x-matroska:*"};
    // Only http-get entries count, and types compare in any case. A * type, or a * content format
    // in the list, is accepted. Malformed entries match nothing. Listed aliases match their usual
    // type, but an alias never stands for an unrelated type.
    const struct {
        std::vector<std::string> sink;
        const char* type;
        bool accepted;
    } cases[] = {
        {sink, "video/mp4", true},
        {sink, "audio/mpeg", true},         // types compare in any case
        {sink, "video/x-matroska", false},  // not over HTTP
        {sink, "image/png", false},
        {sink, "*", true},  // unknown type: never judged missing
        {{"http-get:*:*:*"}, "video/x-msvideo", true},
        {{"garbage", ""}, "video/mp4", false},
        // The names renderers list a type under (gmediarender, Rygel, TVs).
        {{"http-get:*:audio/x-wav:*"}, "audio/wav", true},
        {{"http-get:*:audio/L16;rate=44100;channels=2:*"}, "audio/L16", true},
        {{"http-get:*:video/vnd.dlna.mpeg-tts:*"}, "video/mp2t", true},
        {{"http-get:*:application/x-mpegURL:*"}, "application/vnd.apple.mpegurl", true},
        {{"http-get:*:audio/x-wav:*"}, "audio/mpeg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SinkAccepts(c.sink, c.type), c.accepted) << c.type;
}

// The Sink list is asked once per renderer; a push that fails for a type the
// renderer does not list says so.
TEST(SinkProtocolsTest, AFailedPushOfAnUnlistedTypeSaysSo) {
    // The Sink list names mp4 and mpeg; every other action, SetAVTransportURI included, draws
    // fault 714.
    CaptureServer renderer([](const std::string& request) -> std::optional<std::string> {
        if (SoapActionOf(request) == "GetProtocolInfo")
            return Ok(
                "GetProtocolInfoResponse",
                "<Source></Source><Sink>http-get:*:video/mp4:*,http-get:*:audio/mpeg:*</Sink>");
        return Fault(714, "Illegal MIME-type");
    });
    const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()), false);
    FileServer server;
    SinkProtocolCache sinks;
    const std::string file = ::testing::TempDir() + "clip.mkv";
    std::string address;
    const PushResult mkv = PushLocalFile(tv, file, server, sinks, nullptr, &address);
    EXPECT_FALSE(mkv.ok);
    Failure notListed{Failure::Kind::Refused, "SetAVTransportURI", 714, "Illegal MIME-type"};
    // typeNotListed is set because video/x-matroska, taken from the .mkv extension, is missing
    // from the Sink list.
    notListed.typeNotListed = "video/x-matroska";
    EXPECT_EQ(mkv.failure, notListed);
    // The file stays published after the refusal, at an address in the form PublishedAddress
    // builds.
    EXPECT_EQ(server.PublishedPath(), file);
    EXPECT_NE(address.find("/1?"), std::string::npos);

    // mp4 is listed, so the same fault carries no typeNotListed.
    const PushResult mp4 = PushLocalFile(tv, ::testing::TempDir() + "clip.mp4", server, sinks);
    EXPECT_EQ(mp4.failure,
              (Failure{Failure::Kind::Refused, "SetAVTransportURI", 714, "Illegal MIME-type"}));
    const auto requests = renderer.Requests();
    // Two pushes ask GetProtocolInfo once, because SinkProtocolCache keeps the list for this
    // renderer.
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(),
                      [](const std::string& r) { return SoapActionOf(r) == "GetProtocolInfo"; }),
        1);
}

// A renderer that wants metadata (402) is told the local file's own name and
// type, not the server's "/1".
TEST(SinkProtocolsTest, TheRetryWithMetadataNamesTheLocalFile) {
    // Faults with 402 whenever CurrentURIMetaData is sent empty, and succeeds once metadata is
    // filled in.
    CaptureServer renderer([](const std::string& request) -> std::optional<std::string> {
        if (request.find("&lt;CurrentURIMetaData&gt;") == std::string::npos &&
            request.find("<CurrentURIMetaData></CurrentURIMetaData>") != std::string::npos)
            return Fault(402, "Invalid Args");
        return Ok("R");
    });
    const DeviceRecord tv = Renderer("http://127.0.0.1:" + std::to_string(renderer.Port()), false);
    FileServer server;
    SinkProtocolCache sinks;
    EXPECT_TRUE(PushLocalFile(tv, "/home/u/音乐/晚安.flac", server, sinks).ok);
    const auto requests = renderer.Requests();
    // The empty attempt, the retry and at least one later request are expected; the retry is taken
    // as the request before the last.
    ASSERT_GE(requests.size(), 3u);
    // The metadata travels escaped inside the SOAP body, so it is decoded before searching.
    const std::string metadata = HtmlspecialcharsDecode(
        Between(requests[requests.size() - 2], "<CurrentURIMetaData>", "</CurrentURIMetaData>"));
    // Title, class and type follow the local file's name and .flac extension.
    EXPECT_NE(metadata.find("<dc:title>晚安.flac</dc:title>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("object.item.audioItem.musicTrack"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("http-get:*:audio/flac:"), std::string::npos) << metadata;
}

}  // namespace
}  // namespace vantrel
