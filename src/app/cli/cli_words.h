/*
 * Holds the texts the command line prints beside the session's messages. Each Words holds a
 * Chinese text and an English text, and the console picks one of them by language. "%1" and "%2"
 * are placeholders that Filled replaces with values.
 */
#pragma once

#include "support/words.h"

namespace vantrel::cli_words {

// What the command line says beside the session's messages; "%1", "%2" are
// filled in (Filled).
// A video's own text subtitles, when none is shown: "%1" lists them.
inline constexpr Words kSubtitleStreams{"视频内含字幕：%1；用 --subtitle-stream N 选用",
                                        "The video has subtitles: %1; choose one with "
                                        "--subtitle-stream N"};
// A queue as it plays: its size, each item, the way it goes on, its end.
inline constexpr Words kQueueOf{"队列：%1 项", "Queue: %1 items"};
// Both languages use the same symbol and placeholders, so the text is identical in each.
inline constexpr Words kQueuePlaying{"▶ %1/%2 %3", "▶ %1/%2 %3"};
// Ends in a colon in both languages, so the reason for the failure is printed right after it. The
// Chinese text uses a full-width colon and has no trailing space.
inline constexpr Words kQueueFailed{"✗ %1/%2 %3：", "✗ %1/%2 %3: "};
inline constexpr Words kQueuePlainWay{"渲染器不接受预置下一项，改为逐个推送",
                                      "The renderer does not take the next item ahead; each is "
                                      "pushed in turn"};
inline constexpr Words kQueueEnded{"队列播放完毕", "The queue has ended"};
// A short word with no placeholder, printed when a queue does not reach its end.
inline constexpr Words kQueueStopped{"已停止", "Stopped"};

// A recording's subtitle beside it, or why there is none.
inline constexpr Words kSubtitleKept{"字幕已保存：%1", "Subtitle kept: %1"};
// "%1" holds the reason no subtitle was kept; kSubtitleKept's "%1" holds what was kept.
inline constexpr Words kSubtitleNotKept{"字幕未保存：%1", "Subtitle not kept: %1"};
inline constexpr Words kServing{"正在提供 %1，按 Ctrl-C 结束", "Serving %1; press Ctrl-C to end"};
inline constexpr Words kForwardingTo{"转推到 %1", "Forwarding to %1"};
// One of two messages for playing locally; the one below adds that only sound is played.
inline constexpr Words kPlayingHere{"本机播放：每次投屏都在 mpv 中播放",
                                    "Playing here: every cast plays in mpv"};
inline constexpr Words kPlayingHereSound{"本机播放：每次投屏都在 mpv 中播放（只放声音）",
                                         "Playing here: every cast plays in mpv (sound only)"};
// Two placeholders: "%1" comes before the port and "%2" is the port number.
inline constexpr Words kSniffing{"%1 已在端口 %2 上运行，按 Ctrl-C 结束",
                                 "%1 runs on port %2; press Ctrl-C to end"};
// record: progress and how it ended.
inline constexpr Words kRecorded{"%1，%2", "%1, %2"};
// These three outcome texts have no placeholder and end with a colon or a space, so the name of
// what was kept is appended after them.
inline constexpr Words kRecordingDone{"录制完成：", "Recorded: "};
inline constexpr Words kRecordingStopped{"录制已停止，已保存：", "Recording stopped, kept: "};
inline constexpr Words kRecordingDiskFull{"磁盘已满，录制停止，已保存：",
                                          "The disk is full; recording stopped, kept: "};
inline constexpr Words kRecordingFailed{"录制失败：", "Recording failed: "};
// Points the user to the captures command, which lists the entries that can be named here.
inline constexpr Words kNoSuchCapture{"没有捕获 %1（见 \"vantrel captures\"）",
                                      "There is no capture %1 (see \"vantrel captures\")"};
// "%1" is the search time in seconds.
inline constexpr Words kDiagnosing{"正在诊断：搜索 %1 秒……", "Diagnosing: searching for %1 s…"};
inline constexpr Words kNoAddress{"（空地址）", "(no address)"};
// Resolve fills in DEVICE and the number of matches, then prints one DeviceLine for each match.
inline constexpr Words kSeveral{"\"%1\" 对应 %2 个渲染器；请给出它的编号或 uuid：",
                                "\"%1\" names %2 renderers; give its number or uuid:"};
// Resolve uses this when nothing matches but the session remembers DEVICE from an earlier run; it
// comes with exit status 1.
inline constexpr Words kSilent{"渲染器 %1 不应答（以前找到过，这次没有回应）",
                               "Renderer %1 does not answer (found before, silent this time)"};
// Followed by the full numbered list, and comes with exit status 3.
inline constexpr Words kNoneFound{"\"%1\" 不对应找到的任何渲染器。找到的有：",
                                  "\"%1\" names no renderer found. Found:"};
inline constexpr Words kTryHelp{"请运行 \"vantrel --help\"。", "Try \"vantrel --help\"."};

// The lines of "status".
inline constexpr Words kState{"状态：", "State: "};
// Labels for the status command, each followed by its value on the same line.
inline constexpr Words kAddress{"地址：", "Address: "};
inline constexpr Words kTitle{"标题：", "Title: "};
inline constexpr Words kPosition{"位置：", "Position: "};
inline constexpr Words kVolume{"音量：", "Volume: "};
// Appended after the volume: the English text starts with a space, while the Chinese text uses
// full-width parentheses and no space.
inline constexpr Words kMuted{"（静音）", " (muted)"};

}  // namespace vantrel::cli_words
