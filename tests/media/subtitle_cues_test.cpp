/*
 * Checks that subtitle text in several charsets and formats is decoded and rewritten in one form
 * of SubRip: UTF-8 with a byte-order mark, CRLF line ends, cues renumbered from 1 and a blank line
 * after each. DecodeText reports the charset it found. SubtitleAsSrt returns nothing for input
 * with no readable cues. A last test times the conversion of a long GB18030 file.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "helpers/encoded_text.h"
#include "media/subtitle_cues.h"
#include "media/text_charset.h"

namespace vantrel {
namespace {

using testing::Encoded;

// Three cues with the same times in simplified and traditional script; the third ends past the
// first hour, so hour fields are read too.
const std::string kSimplified =
    "1\n00:00:01,000 --> 00:00:03,500\n这是第一句字幕，我们今天去看电影吧。\n\n"
    "2\n00:00:04,000 --> 00:00:06,000\n他说：“你好，世界！”\n第二行在这里。\n\n"
    "3\n00:01:02,345 --> 01:02:03,456\n没有问题，明天见。\n";
const std::string kTraditional =
    "1\n00:00:01,000 --> 00:00:03,500\n這是第一句字幕，我們今天去看電影吧。\n\n"
    "2\n00:00:04,000 --> 00:00:06,000\n他說：「你好，世界！」\n第二行在這裡。\n\n"
    "3\n00:01:02,345 --> 01:02:03,456\n沒有問題，明天見。\n";

// Replaces each LF with CRLF, so input that already has the output's line ends is checked as well.
std::string WithCrlf(const std::string& text) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// Builds the expected output for the three cues of kSimplified or kTraditional: a UTF-8 byte-order
// mark, CRLF everywhere, and a blank line after the last cue as well.
std::string Srt(const std::string& first, const std::string& second, const std::string& third) {
    return "\xEF\xBB\xBF"
           "1\r\n00:00:01,000 --> 00:00:03,500\r\n" +
           first + "\r\n\r\n2\r\n00:00:04,000 --> 00:00:06,000\r\n" + second +
           "\r\n\r\n3\r\n00:01:02,345 --> 01:02:03,456\r\n" + third + "\r\n\r\n";
}

// Chinese subtitle files come in every one of these sets; each gives the
// same UTF-8 SubRip.
TEST(SubtitleCharsetTest, TheSameTextInEveryCharsetGivesTheSameSrt) {
    const std::string simplified =
        Srt("这是第一句字幕，我们今天去看电影吧。", "他说：“你好，世界！”\r\n第二行在这里。",
            "没有问题，明天见。");
    const std::string traditional =
        Srt("這是第一句字幕，我們今天去看電影吧。", "他說：「你好，世界！」\r\n第二行在這裡。",
            "沒有問題，明天見。");
    // srt is a reference, which stays valid because simplified and traditional outlive the loop.
    const struct {
        const char* label;
        std::string bytes;
        const char* charset;
        const std::string& srt;
    } cases[] = {
        {"UTF-8", kSimplified, "UTF-8", simplified},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + kSimplified, "UTF-8", simplified},
        {"UTF-16LE with a mark", "\xFF\xFE" + Encoded(kSimplified, "UTF-16LE"), "UTF-16LE",
         simplified},
        {"UTF-16BE with a mark", "\xFE\xFF" + Encoded(kSimplified, "UTF-16BE"), "UTF-16BE",
         simplified},
        {"UTF-16LE without a mark", Encoded(kSimplified, "UTF-16LE"), "UTF-16LE", simplified},
        {"GB18030", Encoded(kSimplified, "GB18030"), "GB18030", simplified},
        {"GBK", Encoded(kSimplified, "GBK"), "GB18030", simplified},
        {"Big5", Encoded(kTraditional, "BIG5"), "Big5", traditional},
        {"traditional in UTF-8", kTraditional, "UTF-8", traditional},
        {"GB18030 with CRLF line ends", Encoded(WithCrlf(kSimplified), "GB18030"), "GB18030",
         simplified},
    };
    // GBK input is expected to be reported as GB18030, and UTF-16LE without a mark must still be
    // recognised; every case must give the same SubRip.
    for (const auto& c : cases) {
        const std::optional<DecodedText> decoded = DecodeText(c.bytes);
        ASSERT_TRUE(decoded) << c.label;
        EXPECT_EQ(decoded->charset, c.charset) << c.label;
        EXPECT_EQ(SubtitleAsSrt(c.bytes), c.srt) << c.label;
    }
}

// WebVTT: a NOTE block hides the timing line inside it, and STYLE blocks and cue identifiers are
// skipped. mm:ss.ttt times gain hours, so 00:01.500 becomes 00:00:01,500. Settings and voice,
// class and timestamp tags are dropped while <i> stays, and entities are decoded. ASS and SSA:
// fields are found through the Format line, so in the SSA case the first time is the End. {} codes
// go, \N becomes a line break and \h a space.
TEST(SubtitleCuesTest, WebVttAndSubStationBecomeSrtWithTheirTimes) {
    const struct {
        const char* label;
        std::string text;
        std::string srt;
    } cases[] = {
        {"WebVTT: header, note, style, identifiers, settings, tags and entities",
         "WEBVTT - 字幕\n\nNOTE 这一段不是字幕\n00:00:00.000 --> 00:00:09.000\n\n"
         "STYLE\n::cue { color: red }\n\nintro\n00:01.500 --> 00:02.250 align:start line:0\n"
         "<v 旁白>开始了</v> &amp; <i>继续</i>\n<c.yellow>黄色</c> &lt;3\n\n"
         "01:00:00.000 --> 01:00:01.000\n<00:00:00.500>最后\n",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,500 --> 00:00:02,250\r\n开始了 & <i>继续</i>\r\n黄色 <3\r\n\r\n"
         "2\r\n01:00:00,000 --> 01:00:01,000\r\n最后\r\n\r\n"},
        {"ASS: its Format's order, text with commas, codes dropped, sorted by time, "
         "comments and drawings skipped",
         "[Script Info]\nTitle: 测试\nScriptType: v4.00+\n\n[V4+ Styles]\n"
         "Format: Name, Fontname\nStyle: Default,Arial\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: "
         "0,0:00:05.00,0:00:07.50,Default,,0,0,0,,{\\an8\\i1}第二句，有逗号{\\i0}\\N下一行\n"
         "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,注释\n"
         "Dialogue: 0,0:00:01.10,0:00:02.05,Default,,0,0,0,,第一句\\h空格\n"
         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100{\\p0}\n",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,100 --> 00:00:02,050\r\n第一句 空格\r\n\r\n"
         "2\r\n00:00:05,000 --> 00:00:07,500\r\n第二句，有逗号\r\n下一行\r\n\r\n"},
        {"SSA: Marked instead of Layer, Format in another order",
         "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
         "Format: Marked, End, Start, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: Marked=0,0:00:02.00,0:00:01.00,Default,,0000,0000,0000,,旧格式\n",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:02,000\r\n旧格式\r\n\r\n"},
        {"SRT without blank lines, dot decimal marks, empty and backwards cues dropped",
         "1\n00:00:01.5 --> 00:00:02,000\n一\n2\n00:00:03,000 --> 00:00:04,000\n二\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\n\n4\n00:00:08,000 --> 00:00:07,000\n倒\n",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,500 --> 00:00:02,000\r\n一\r\n\r\n"
         "2\r\n00:00:03,000 --> 00:00:04,000\r\n二\r\n\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(SubtitleAsSrt(c.text), c.srt) << c.label;
}

TEST(SubtitleCuesTest, WhatIsNoSubtitleGivesNothing) {
    // Empty input, text without a timing line, a timing line whose end is no time, a UTF-16LE mark
    // with nothing after it, an hour count of 99999999 and a short run of stray bytes all give
    // nothing.
    for (const std::string& bytes :
         {std::string(), std::string("just some text\nwithout times\n"),
          std::string("00:00:01,000 --> later\ntext\n"), std::string("\xFF\xFE", 2),
          std::string("1\n99999999:00:00,000 --> 99999999:00:01,000\nx\n"),
          std::string("\x80\x80\x80\xFF\x00\xFE", 6)}) {
        EXPECT_FALSE(SubtitleAsSrt(bytes)) << bytes;
    }
}

// A long film's subtitles convert while the push waits.
TEST(SubtitleCuesTest, FiveThousandCuesConvertQuickly) {
    std::string file;
    for (int i = 0; i < 5000; ++i) {
        // Each cue starts i * 2 seconds in and lasts half a second. The last, i = 4999, starts at
        // 9998 s, which is 2:46:38, as the find below expects.
        const int start = i * 2;
        char times[64];
        std::snprintf(times, sizeof times, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n",
                      start / 3600, start / 60 % 60, start % 60, start / 3600, start / 60 % 60,
                      start % 60);
        file += std::to_string(i + 1) + "\n" + times + "第" + std::to_string(i) +
                "句字幕，说了些什么。\n另一行文字。\n\n";
    }
    // The whole file is in GB18030, so the timing covers charset detection and decoding as well as
    // parsing.
    const std::string gbk = Encoded(file, "GB18030");
    const auto started = std::chrono::steady_clock::now();
    const std::optional<std::string> srt = SubtitleAsSrt(gbk);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(srt);
    EXPECT_NE(srt->find("5000\r\n02:46:38,000 --> 02:46:38,500\r\n第4999句"), std::string::npos);
    // Prints the input size and the time so runs can be compared; only the bound below fails the
    // test.
    std::printf("5000 cues (GB18030, %zu bytes): %.1f ms\n", gbk.size(),
                std::chrono::duration<double, std::milli>(took).count());
    // Measured in bench; here only a bound that no loaded sanitizer run misses.
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace vantrel
