/*
 * Tests the playback handlers against a fake renderer served over HTTP, whose replies depend only
 * on which SOAP action the request names. Two devices share that renderer's address: one offers
 * only AVTransport, the other also offers RenderingControl. Selecting each device and pressing
 * Pause shows how the handlers build PlaybackView snapshots from the polled transport state and
 * from each device's services. It also shows how a UPnP fault becomes a message in the view.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/window/playback_handlers.h"
#include "fake_view.h"
#include "helpers/capture_server.h"
#include "session/startup.h"

namespace vantrel {
namespace {

using testing::CaptureServer;

std::string Answer(const std::string& request) {
    // Pause always fails with a SOAP fault, giving UPnP error 701 and its description.
    if (request.find("#Pause\"") != std::string::npos) {
        return CaptureServer::Answer(
            500,
            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<detail><UPnPError><errorCode>701</errorCode><errorDescription>Transition not "
            "available</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>");
    }
    // GetTransportInfo reports PLAYING, and any other action gets position values, so one answer
    // serves every poll.
    const std::string values =
        request.find("#GetTransportInfo\"") != std::string::npos
            ? "<CurrentTransportState>PLAYING</CurrentTransportState>"
            : "<RelTime>0:00:10</RelTime><TrackDuration>0:02:00</TrackDuration>";
    return CaptureServer::Answer(
        200, "<s:Envelope><s:Body><u:R>" + values + "</u:R></s:Body></s:Envelope>");
}

// The playback area follows the selected renderer: what it offers is enabled,
// what it refuses is said. The renderer offers no events, so it is polled.
TEST(PlaybackHandlersTest, TheAreaFollowsTheSelectedRendererAndShowsRefusals) {
    CaptureServer renderer(Answer);
    testing::FakeView view;
    Session session(view);
    const std::string base = "http://127.0.0.1:" + std::to_string(renderer.Port());
    const ServiceEntry avt{"urn:schemas-upnp-org:service:AVTransport:1", "avt", "/avt", "",
                           "/a.xml"};
    const ServiceEntry rc{"urn:schemas-upnp-org:service:RenderingControl:1", "rc", "/rc", "",
                          "/r.xml"};
    session.Devices().Add({"tv", "tv", "No Volume TV", "", "", base, "", "", {avt}});
    session.Devices().Add({"tv2", "tv2", "Full TV", "", "", base, "", "", {avt, rc}});
    PlaybackHandlers handlers(session, view);
    // Up to 300 rounds of 10 ms, about 3 s, each running posted work and checking only the newest
    // snapshot.
    const auto waitFor = [&view](const std::function<bool(const PlaybackView&)>& shown) {
        for (int i = 0; i < 300; ++i) {
            view.RunPosted();
            const auto views = view.Playbacks();
            if (!views.empty() && shown(views.back())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };

    // Value 1 picks the device without RenderingControl, which the disabled volume below confirms.
    view.selectedValue = 1;
    handlers.OnRendererSelected();
    ASSERT_TRUE(waitFor([](const PlaybackView& v) { return v.stateText == "播放中"; }));
    const PlaybackView playing = view.Playbacks().back();
    EXPECT_TRUE(playing.transportEnabled);
    EXPECT_FALSE(playing.volumeEnabled);  // no RenderingControl
    EXPECT_TRUE(playing.seekEnabled);
    EXPECT_EQ(playing.positionText, "0:00:10");
    // TrackDuration 0:02:00 parses to 2 × 60 = 120 seconds.
    EXPECT_EQ(playing.durationSeconds, 120);

    handlers.OnPauseClicked();
    ASSERT_TRUE(view.RunPostedUntil(1));
    EXPECT_EQ(view.Events(), std::vector<std::string>{
                                 "message 操作失败：Pause：UPnP错误 701 Transition not available"});

    view.selectedValue = 2;
    handlers.OnRendererSelected();
    // This is checked right after selection, with no posted work run.
    EXPECT_TRUE(view.Playbacks().back().volumeEnabled);

    // A negative selection clears the area back to a default PlaybackView.
    view.selectedValue = -1;  // the list was emptied
    handlers.OnRendererSelected();
    EXPECT_EQ(view.Playbacks().back(), PlaybackView{});
    handlers.Stop();
    session.Release();
}

}  // namespace
}  // namespace vantrel
