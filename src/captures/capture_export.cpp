/*
 * Turns capture records into export text: one JSON object, a JSON array of them, or an extended
 * M3U playlist. CaptureMap builds the object, leaving out empty strings and zero times, and nests
 * a "check" object only when the capture was checked. CaptureJson and CapturesJsonArray serialise
 * that object, the array indented by 2. CapturesM3u writes two lines per capture with an address.
 */
#include "captures/capture_export.h"

#include <cstdio>

#include "platform/json_text.h"

namespace vantrel {
namespace {

// "2026-12-13T14:05:09.123+08:00"
std::string IsoTime(int64_t timeMs) {
    // "%z" gives "+0800"; its first three characters, a colon and the rest give "+08:00".
    const std::string offset = LocalTimeText(timeMs, "%z");  // "+0800"
    char millis[8];
    // For 1700000000123 ms this gives ".123"; the buffer holds up to seven characters and the
    // terminator.
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(timeMs % 1000));
    return LocalTimeText(timeMs, "%Y-%m-%dT%H:%M:%S") + millis + offset.substr(0, 3) + ":" +
           offset.substr(3);
}

Json CaptureMap(const CaptureRecord& record) {
    Json json = Json::object();
    json["number"] = record.number;
    json["url"] = record.url;
    if (!record.original.empty()) json["sent"] = record.original;
    if (!record.title.empty()) json["title"] = record.title;
    if (!record.upnpClass.empty()) json["class"] = record.upnpClass;
    if (!record.mimeType.empty()) json["type"] = record.mimeType;
    if (!record.source.empty()) json["from"] = record.source;
    if (!record.userAgent.empty()) json["userAgent"] = record.userAgent;
    if (record.timeMs > 0) json["time"] = IsoTime(record.timeMs);
    if (!record.innerUrl.empty()) json["inner"] = record.innerUrl;
    if (!record.subtitle.empty()) json["subtitle"] = record.subtitle;
    // Only a true flag is written; false is left out.
    if (record.next) json["next"] = true;
    if (record.check.verdict != AddressCheck::Verdict::None) {
        Json check = Json::object();
        check["verdict"] = VerdictName(record.check.verdict);
        // A status of 0 means no answer came, so it is omitted.
        if (record.check.status > 0) check["status"] = record.check.status;
        if (!record.check.detail.empty()) check["detail"] = record.check.detail;
        if (record.check.timeMs > 0) check["time"] = IsoTime(record.check.timeMs);
        json["check"] = std::move(check);
    }
    if (!record.forwardOutcome.empty()) json["forward"] = record.forwardOutcome;
    return json;
}

// One line of a playlist: no line breaks that would end it early.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // "a\r\nb" becomes "a  b", so a title or address cannot break the playlist into extra
        // lines.
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

std::string CaptureJson(const CaptureRecord& record) {
    return JsonText(CaptureMap(record));
}

std::string CapturesM3u(const std::vector<CaptureRecord>& records) {
    std::string playlist = "#EXTM3U\n";
    for (const CaptureRecord& record : records) {
        // Captures are written in the order given.
        if (record.url.empty()) continue;  // kept in the list, but nothing to play
        // -1 is the M3U mark for an unknown length; an untitled capture shows its address instead.
        playlist += "#EXTINF:-1," + OneLine(record.title.empty() ? record.url : record.title) +
                    "\n" + OneLine(record.url) + "\n";
    }
    return playlist;
}

std::string CapturesJsonArray(const std::vector<CaptureRecord>& records) {
    Json list = Json::array();
    for (const CaptureRecord& record : records) list.push_back(CaptureMap(record));
    // Rows stored by older versions may hold invalid UTF-8: replaced, never thrown.
    return JsonText(list, 2);
}

}  // namespace vantrel
