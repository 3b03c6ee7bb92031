/*
 * Reads subtitle text in SubRip, WebVTT or Advanced SubStation form into cues, and writes cues
 * back out as SubRip. ReadSubtitleCues splits the text into lines and picks the SubStation reader
 * by its headers, else the timed-block reader; it then drops empty or backward cues. SubtitleAsSrt
 * decodes the bytes, reads the cues and writes them with SrtText in that order, giving nothing
 * when no cue remains. TimeMs parses the times of all three formats.
 */
#include "media/subtitle_cues.h"

#include <algorithm>
#include <cstdio>

#include "media/text_charset.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

// Caps a time's hours, which keeps seconds * 1000 far inside int64.
constexpr int64_t kMaxHours = 100000;

// Breaks on CR, LF or CRLF, with CRLF counted as one break. Because the loop runs while from <=
// size, a trailing break yields a last empty line, and empty text yields one empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t from = 0; from <= text.size();) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        from = end + 1;
    }
    return lines;
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "01:02:03,456" (SubRip), "02:03.456" or "01:02:03.456" (WebVTT),
// "1:02:03.45" (centiseconds, SubStation): milliseconds.
std::optional<int64_t> TimeMs(std::string_view text) {
    text = TrimBlanks(text);
    // The first ',' or '.' separates the whole seconds from the fraction.
    const size_t fraction = text.find_first_of(",.");
    const std::string_view whole = text.substr(0, fraction);
    std::string_view digits =
        fraction == std::string_view::npos ? std::string_view() : text.substr(fraction + 1);
    int64_t seconds = 0;
    int parts = 0;
    // Each ':' part shifts the earlier ones by 60: "01:02:03" gives (1*60+2)*60+3 = 3723. A
    // trailing ':' leaves an empty last part, which IsDigits refuses.
    for (size_t from = 0; from <= whole.size(); ++parts) {
        const size_t end = std::min(whole.find(':', from), whole.size());
        const std::string_view part = whole.substr(from, end - from);
        // Six digits per part keep stoll far from overflow before the hour cap is checked.
        if (!IsDigits(part) || part.size() > 6) return std::nullopt;
        seconds = seconds * 60 + std::stoll(std::string(part));
        from = end + 1;
    }
    // Only two or three parts are taken, "02:03.456" or "01:02:03,456"; a bare seconds value is
    // refused.
    if (parts < 2 || parts > 3 || seconds > kMaxHours * 3600) return std::nullopt;
    if (!digits.empty() && !IsDigits(digits)) return std::nullopt;
    int64_t milliseconds = 0;
    // The fraction is read as exactly three digits, padded or cut: "45" (centiseconds) gives 450
    // ms, and "4567" gives 456.
    for (size_t i = 0; i < 3; ++i)
        milliseconds = milliseconds * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return seconds * 1000 + milliseconds;
}

// "START --> END [settings]": both times.
std::optional<std::pair<int64_t, int64_t>> TimeLine(std::string_view line) {
    const size_t arrow = line.find("-->");
    if (arrow == std::string_view::npos) return std::nullopt;
    // The end time stops at the first blank, so WebVTT cue settings after it ("line:0") are
    // ignored.
    std::string_view after = TrimBlanks(line.substr(arrow + 3));
    after = after.substr(0, after.find_first_of(" \t"));
    const std::optional<int64_t> start = TimeMs(line.substr(0, arrow));
    const std::optional<int64_t> end = TimeMs(after);
    if (!start || !end) return std::nullopt;
    return std::pair{*start, *end};
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A WebVTT cue's text as SubRip shows it: italic, bold and underline kept,
// other tags (classes, voices, timestamps) dropped, entities decoded.
std::string VttText(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            plain += text[i];
            continue;
        }
        const size_t close = text.find('>', i);
        // An unclosed '<' ends the text, and what follows it is dropped.
        if (close == std::string_view::npos) break;
        const std::string_view tag = text.substr(i, close - i + 1);
        // Only exact tags without classes are kept, so "<i.loud>" is dropped.
        for (std::string_view kept : {"<i>", "</i>", "<b>", "</b>", "<u>", "</u>"})
            if (tag == kept) plain += tag;
        i = close;
    }
    plain = Replaced(std::move(plain), "&lt;", "<");
    plain = Replaced(std::move(plain), "&gt;", ">");
    plain = Replaced(std::move(plain), "&nbsp;", " ");
    plain = Replaced(std::move(plain), "&lrm;", "\u200E");
    plain = Replaced(std::move(plain), "&rlm;", "\u200F");
    // "&amp;" is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
    return Replaced(std::move(plain), "&amp;", "&");
}

// SubRip and WebVTT: a time line, then text lines up to a blank one.
std::vector<SubtitleCue> TimedBlocks(const std::vector<std::string_view>& lines, bool vtt) {
    std::vector<SubtitleCue> cues;
    bool inCue = false;
    bool skipping = false;  // a WebVTT NOTE, STYLE or REGION block
    for (const std::string_view raw : lines) {
        const std::string_view line = TrimBlanks(raw);
        // A blank line ends both a cue and a skipped block.
        if (line.empty()) {
            inCue = false;
            skipping = false;
            continue;
        }
        if (skipping) continue;
        if (const auto times = TimeLine(line)) {
            // A file without blank lines: the number before this time line
            // belongs to this cue, not to the text of the one before.
            if (inCue && !cues.empty()) {
                std::string& previous = cues.back().text;
                const size_t lastLine = previous.rfind('\n');
                const size_t from = lastLine == std::string::npos ? 0 : lastLine + 1;
                // Only the last text line is tested. When it is all digits, it is erased together
                // with the newline before it, or as the whole text when it is the only line.
                if (IsDigits(std::string_view(previous).substr(from)))
                    previous.erase(lastLine == std::string::npos ? 0 : lastLine);
            }
            cues.push_back({times->first, times->second, {}});
            inCue = true;
            continue;
        }
        if (!inCue) {
            // Lines outside a cue are dropped. A WebVTT NOTE, STYLE or REGION line turns on
            // skipping up to the next blank line, so its body is never read as cue text.
            skipping = vtt && (line.starts_with("NOTE") || line.starts_with("STYLE") ||
                               line.starts_with("REGION"));
            continue;  // a cue number or identifier, a header
        }
        std::string& text = cues.back().text;
        if (!text.empty()) text += '\n';
        // The text lines of one cue are joined by '\n'.
        text += vtt ? VttText(line) : std::string(line);
    }
    return cues;
}

// A Dialogue line's text without override codes ("{\an8\i1}"); a drawing
// ("{\p1}m 0 0 l ...") gives nothing.
std::optional<std::string> AssText(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // An override block is dropped whole. If it holds "\p" followed by 1 to 9, the line is a
        // drawing and gives nothing; "\p0" is allowed.
        if (text[i] == '{') {
            const size_t close = text.find('}', i);
            // An unclosed '{' ends the text.
            if (close == std::string_view::npos) break;
            const std::string_view codes = text.substr(i, close - i);
            for (size_t p = codes.find("\\p"); p != std::string_view::npos;
                 p = codes.find("\\p", p + 2)) {
                if (p + 2 < codes.size() && codes[p + 2] >= '1' && codes[p + 2] <= '9')
                    return std::nullopt;
            }
            i = close;
        } else if (text[i] == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            // "\N" and "\n" are line breaks, and "\h" is a hard space.
            plain += text[i + 1] == 'h' ? ' ' : '\n';
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::vector<std::string_view> Fields(std::string_view line, size_t count) {
    std::vector<std::string_view> fields;
    // Splits into at most `count` fields. The last field takes the rest with its commas and is not
    // trimmed.
    while (fields.size() + 1 < count) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) break;
        fields.push_back(TrimBlanks(line.substr(0, comma)));
        line.remove_prefix(comma + 1);
    }
    fields.push_back(line);  // the text keeps its commas
    return fields;
}

// Advanced SubStation: the [Events] section's Dialogue lines, read by its
// Format line.
std::vector<SubtitleCue> AssDialogue(const std::vector<std::string_view>& lines) {
    // This field order is used when no Format line comes before the Dialogue lines.
    std::vector<std::string_view> format = {"Layer",   "Start",   "End",     "Style",  "Name",
                                            "MarginL", "MarginR", "MarginV", "Effect", "Text"};
    std::vector<SubtitleCue> cues;
    bool inEvents = false;
    for (const std::string_view raw : lines) {
        const std::string_view line = TrimBlanks(raw);
        if (line.starts_with('[')) {
            // Any other section header ends [Events].
            inEvents = line == "[Events]";
            continue;
        }
        if (!inEvents) continue;
        if (line.starts_with("Format:")) {
            // Caps the Format line at 64 fields.
            format = Fields(line.substr(7), 64);
            // The last field is read with its commas; here it is a name.
            format.back() = TrimBlanks(format.back());
            continue;
        }
        if (!line.starts_with("Dialogue:")) continue;
        const std::vector<std::string_view> fields = Fields(line.substr(9), format.size());
        // A Dialogue line with fewer fields than the Format line names is skipped.
        if (fields.size() != format.size()) continue;
        std::optional<int64_t> start;
        std::optional<int64_t> end;
        std::optional<std::string> text;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] == "Start") start = TimeMs(fields[i]);
            if (format[i] == "End") end = TimeMs(fields[i]);
            if (format[i] == "Text") text = AssText(fields[i]);
        }
        if (start && end && text) cues.push_back({*start, *end, std::move(*text)});
    }
    // Dialogue lines may come in any order. A stable sort by start keeps cues that start together
    // in their file order.
    std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue& a, const SubtitleCue& b) {
        return a.startMs < b.startMs;
    });
    return cues;
}

std::string SrtTime(int64_t ms) {
    char text[40];
    // The hours are padded to two digits, not cut, so times of 100 hours and more print in full.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

std::vector<SubtitleCue> ReadSubtitleCues(std::string_view text) {
    // The UTF-8 byte order mark is removed first, so "WEBVTT" and "[Script Info]" can match at the
    // start.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::string_view> lines = Lines(text);
    const std::string_view first = lines.empty() ? std::string_view() : TrimBlanks(lines.front());
    std::vector<SubtitleCue> cues;
    // Finding "\n[Events]" anywhere catches SubStation files whose first line is something else.
    if (first.starts_with("[Script Info]") || text.find("\n[Events]") != std::string_view::npos)
        cues = AssDialogue(lines);
    else
        cues = TimedBlocks(lines, first.starts_with("WEBVTT"));
    // Nothing to show, or shown for no time: no cue.
    std::erase_if(cues, [](SubtitleCue& cue) {
        while (cue.text.ends_with('\n')) cue.text.pop_back();
        // Trailing newlines are removed before the test. A cue holding only spaces and newlines,
        // or ending before it starts, is dropped; a cue whose end equals its start is kept.
        return cue.text.find_first_not_of(" \n") == std::string::npos || cue.endMs < cue.startMs;
    });
    return cues;
}

std::string SrtText(const std::vector<SubtitleCue>& cues) {
    // The UTF-8 byte order mark comes first.
    std::string srt = "\xEF\xBB\xBF";
    srt.reserve(cues.size() * 64);
    size_t number = 0;
    for (const SubtitleCue& cue : cues) {
        // The text's line breaks become CRLF like the rest, and each cue ends with a blank line.
        srt += std::to_string(++number) + "\r\n" + SrtTime(cue.startMs) + " --> " +
               SrtTime(cue.endMs) + "\r\n" + Replaced(cue.text, "\n", "\r\n") + "\r\n\r\n";
    }
    return srt;
}

std::optional<std::string> SubtitleAsSrt(std::string_view bytes) {
    const std::optional<DecodedText> decoded = DecodeText(bytes);
    if (!decoded) return std::nullopt;
    const std::vector<SubtitleCue> cues = ReadSubtitleCues(decoded->text);
    if (cues.empty()) return std::nullopt;
    return SrtText(cues);
}

}  // namespace vantrel
