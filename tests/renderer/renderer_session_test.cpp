/*
 * Checks RendererSession, the in-memory player state that the action handlers read and change.
 * Scripted action sequences are run on a fresh session and the transport state, URI and position
 * left behind are compared. Volume clamping, the LastChange event texts and the TimeText formatter
 * are covered separately.
 */
#include <gtest/gtest.h>

#include <functional>

#include "renderer/renderer_session.h"

namespace vantrel {
namespace {

// What the pretended player reports after a sequence of controller actions.
// Positions are read where time does not move them (not while PLAYING).
TEST(RendererSessionTest, FollowsTheControllerLikeAPlayer) {
    // Each row gets its own fresh session, so rows do not affect one another.
    const struct {
        const char* label;
        std::function<void(RendererSession&)> actions;
        const char* state;
        const char* uri;
        int position;
    } cases[] = {
        {"new", [](RendererSession&) {}, "STOPPED", "", 0},
        {"address only", [](RendererSession& s) { s.SetUri("http://a"); }, "STOPPED", "http://a",
         0},
        {"seek while paused",
         [](RendererSession& s) {
             s.SetUri("http://a");
             s.Play();
             s.Pause();
             // The seek is made while paused, so the position reads back exactly as 90.
             s.Seek(90);
         },
         "PAUSED_PLAYBACK", "http://a", 90},
        {"negative seek", [](RendererSession& s) { s.Seek(-3); }, "STOPPED", "", 0},
        {"stop rewinds",
         [](RendererSession& s) {
             s.Seek(40);
             // Stop sets the position back to 0 after the seek to 40.
             s.Stop();
         },
         "STOPPED", "", 0},
        // A playing renderer switches to a new address and keeps playing.
        {"new address while playing",
         [](RendererSession& s) {
             s.SetUri("http://a");
             s.Play();
             s.SetUri("http://b");
         },
         "PLAYING", "http://b", -1},
        {"reset",
         [](RendererSession& s) {
             s.SetUri("http://a");
             s.Play();
             s.SetVolume(10);
             // Reset clears the state and the URI; the volume set before the reset is not checked
             // here.
             s.Reset();
         },
         "STOPPED", "", 0},
    };
    for (const auto& c : cases) {
        RendererSession session;
        c.actions(session);
        EXPECT_EQ(session.TransportState(), c.state) << c.label;
        EXPECT_EQ(session.Uri(), c.uri) << c.label;
        if (c.position >= 0) {
            EXPECT_EQ(session.Position(), c.position) << c.label;
        }
    }
}

TEST(RendererSessionTest, VolumeStaysWithinItsRangeAndEventsCarryTheState) {
    RendererSession session;
    EXPECT_EQ(session.Volume(), 50);
    // Each pair is the value set and the value read back: -4 is clamped to 0 and 250 to 100.
    for (const auto& [set, read] : {std::pair{35, 35}, {-4, 0}, {250, 100}}) {
        session.SetVolume(set);
        EXPECT_EQ(session.Volume(), read) << set;
    }
    session.SetMute(true);
    // After the last clamp the volume is 100, and the event shows both Master values, with mute
    // written as 1.
    EXPECT_NE(session.RenderingControlLastChange().find(
                  "<Volume channel=\"Master\" val=\"100\"/><Mute channel=\"Master\" val=\"1\"/>"),
              std::string::npos);
    session.SetUri("http://a/b?x=1&y=2");
    // The address is escaped when it is written into the event XML, so & becomes &amp;.
    EXPECT_NE(session.AvTransportLastChange().find("<AVTransportURI val=\"http://a/b?x=1&amp;y=2\"/>"),
              std::string::npos);
    // Formats as H:MM:SS with an unpadded hour, so 3723 seconds is 1 hour, 2 minutes and 3
    // seconds.
    EXPECT_EQ(RendererSession::TimeText(3723), "1:02:03");
    EXPECT_EQ(RendererSession::TimeText(7), "0:00:07");
}

}  // namespace
}  // namespace vantrel
