/*
 * Checks that FailureText turns each kind of Failure into the same message in Chinese and in
 * English, with a prefix chosen by the failed task, and that LocaleLanguage picks the language
 * from the locale variables. Both tests are tables of cases run through the function under test. A
 * device's own error text is passed through untouched in either language.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "session/failure_text.h"

namespace vantrel {
namespace {

using Kind = Failure::Kind;

// Every kind of failure in both languages; the Chinese is what users have
// always been shown.
TEST(FailureTextTest, EachKindInChineseAndEnglish) {
    // The fourth and fifth fields are the asked-for position and the duration, and the text gives
    // them in that order: "0:05:00 is past the end at 0:02:00".
    Failure pastEnd{Kind::SeekPastEnd, "Seek", 0, "0:05:00", "0:02:00"};
    Failure notListed{Kind::Refused, "SetAVTransportURI", 714, "Illegal MIME-type"};
    // With typeNotListed set, the UPnP error text gains a bracketed note naming the MIME type the
    // renderer does not list.
    notListed.typeNotListed = "video/x-matroska";
    // The task decides the prefix: Push gives "推送失败：" or "Push failed: ", Control gives "操作失败：" or
    // "Failed: ", and None gives no prefix at all.
    const struct {
        Failure failure;
        FailedTask task;
        const char* chinese;
        const char* english;
    } cases[] = {
        {{Kind::Unreachable, "SetAVTransportURI"},
         FailedTask::Push,
         "推送失败：SetAVTransportURI：无法连接设备",
         "Push failed: SetAVTransportURI: cannot reach the device"},
        {{Kind::TimedOut, "Stop"},
         FailedTask::Control,
         "操作失败：Stop：设备未在规定时间内应答",
         "Failed: Stop: the device did not answer in time"},
        {{Kind::Cancelled, "Play"}, FailedTask::None, "Play：已取消", "Play: cancelled"},
        {{Kind::AnswerTooLarge, "GetVolume"},
         FailedTask::None,
         "GetVolume：设备的应答过大",
         "GetVolume: the device's answer was too large"},
        {{Kind::Refused, "Pause", 701, "Transition not available"},
         FailedTask::Control,
         "操作失败：Pause：UPnP错误 701 Transition not available",
         "Failed: Pause: UPnP error 701 Transition not available"},
        {{Kind::Refused, "Play", 704},
         FailedTask::None,
         "Play：UPnP错误 704",
         "Play: UPnP error 704"},
        {{Kind::HttpStatus, "SetAVTransportURI", 500},
         FailedTask::Push,
         "推送失败：SetAVTransportURI：HTTP 500",
         "Push failed: SetAVTransportURI: HTTP 500"},
        {{Kind::VolumeOutOfRange, "GetVolume"},
         FailedTask::None,
         "GetVolume：音量超出范围",
         "GetVolume: the volume is out of range"},
        {{Kind::NoVolumeControl, "SetMute"},
         FailedTask::Control,
         "操作失败：SetMute：设备没有音量控制（RenderingControl）",
         "Failed: SetMute: the device has no volume control (RenderingControl)"},
        {{Kind::NoPosition, "GetPositionInfo"},
         FailedTask::Control,
         "操作失败：GetPositionInfo：设备未给出当前位置",
         "Failed: GetPositionInfo: the device gave no current position"},
        {pastEnd, FailedTask::Control, "操作失败：Seek：0:05:00 超出了时长 0:02:00",
         "Failed: Seek: 0:05:00 is past the end at 0:02:00"},
        {{Kind::FileServerFailed},
         FailedTask::Push,
         "推送失败：本地服务器创建失败",
         "Push failed: Could not start the local server"},
        {notListed, FailedTask::Push,
         "推送失败：SetAVTransportURI：UPnP错误 714 Illegal MIME-type（渲染器支持的格式中没有 "
         "video/x-matroska）",
         "Push failed: SetAVTransportURI: UPnP error 714 Illegal MIME-type (the renderer lists no "
         "format video/x-matroska)"},
    };
    // Each case is checked in both languages with the same task, so the prefix and the body must
    // agree in each.
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText(c.failure, Language::Chinese, c.task), c.chinese);
        EXPECT_EQ(FailureText(c.failure, Language::English, c.task), c.english);
    }
}

// A device's own words are taken whole, whatever they hold: a Chinese TV's
// "：" does not split the English sentence, nor is its text looked up.
TEST(FailureTextTest, ADevicesOwnTextIsKeptWhole) {
    // The code 701 and the device's text follow "UPnP error" unchanged, full-width colon included.
    const Failure busy{Kind::Refused, "Play", 701, "播放器忙：请稍后"};
    EXPECT_EQ(FailureText(busy, Language::English, FailedTask::Control),
              "Failed: Play: UPnP error 701 播放器忙：请稍后");
    EXPECT_EQ(FailureText(busy, Language::Chinese, FailedTask::Control),
              "操作失败：Play：UPnP错误 701 播放器忙：请稍后");
}

// One language per run, from the locale as the C library reads it.
TEST(FailureTextTest, TheLocaleChoosesTheLanguage) {
    // The fields are LC_ALL, LC_MESSAGES and LANG in that order. The cases show LC_ALL winning
    // over LC_MESSAGES, and LC_MESSAGES over LANG. An empty value counts as unset, and an empty or
    // C locale falls back to Chinese.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        Language language;
    } cases[] = {
        {"", "", "", Language::Chinese},
        {"", "", "C.UTF-8", Language::Chinese},
        {"", "", "en_US.UTF-8", Language::English},
        {"", "", "zh_CN.UTF-8", Language::Chinese},
        {"", "en_GB.UTF-8", "zh_CN.UTF-8", Language::English},
        {"zh_CN.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", Language::Chinese},
    };
    // Each pass overwrites all three variables (setenv's last argument is 1), so no case inherits
    // a value from the one before.
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LC_MESSAGES", c.messages, 1);
        ::setenv("LANG", c.lang, 1);
        // On failure, the message shows the three values separated by "|".
        EXPECT_EQ(LocaleLanguage(), c.language) << c.all << "|" << c.messages << "|" << c.lang;
    }
}

}  // namespace
}  // namespace vantrel
