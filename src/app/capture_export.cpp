/*
 * Turns capture records into export text: one JSON object, an M3U playlist, or an indented JSON
 * array. The object and the array both come from CaptureMap, which leaves out empty fields and an
 * unset time.
 */
#include "app/capture_export.h"

#include <cstdio>

#include "platform/kv_list.h"
#include "platform/kv_map.h"

namespace vantrel {
namespace {

// "2026-12-13T14:05:09.123+08:00"
std::string IsoTime(int64_t timeMs) {
    // The offset "+0800" is split into "+08" and "00" and joined with a colon.
    const std::string offset = LocalTimeText(timeMs, "%z");  // "+0800"
    char millis[8];
    // 1234 ms gives ".234". CaptureMap calls this only when timeMs is positive, so the remainder
    // is never negative.
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(timeMs % 1000));
    return LocalTimeText(timeMs, "%Y-%m-%dT%H:%M:%S") + millis + offset.substr(0, 3) + ":" +
           offset.substr(3);
}

// number and url are always written; every other key only when it has a value. Some keys differ
// from the field names: original becomes "sent" and source becomes "from".
KvMap CaptureMap(const CaptureRecord& record) {
    KvMap json;
    json.Set("number", record.number);
    json.Set("url", record.url);
    if (!record.original.empty()) json.Set("sent", record.original);
    if (!record.title.empty()) json.Set("title", record.title);
    if (!record.upnpClass.empty()) json.Set("class", record.upnpClass);
    if (!record.mimeType.empty()) json.Set("type", record.mimeType);
    if (!record.source.empty()) json.Set("from", record.source);
    if (!record.userAgent.empty()) json.Set("userAgent", record.userAgent);
    if (record.timeMs > 0) json.Set("time", IsoTime(record.timeMs));
    if (!record.forwardOutcome.empty()) json.Set("forward", record.forwardOutcome);
    return json;
}

// One line of a playlist: no line breaks that would end it early.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

std::string CaptureJson(const CaptureRecord& record) {
    return CaptureMap(record).ToJSON(false);
}

std::string CapturesM3u(const std::vector<CaptureRecord>& records) {
    std::string playlist = "#EXTM3U\n";
    for (const CaptureRecord& record : records) {
        // A record without a url is left out of the playlist, though it stays in the JSON array.
        if (record.url.empty()) continue;  // kept in the list, but nothing to play
        // A duration of -1 marks the length as unknown; the label falls back to the url when there
        // is no title.
        playlist += "#EXTINF:-1," + OneLine(record.title.empty() ? record.url : record.title) +
                    "\n" + OneLine(record.url) + "\n";
    }
    return playlist;
}

std::string CapturesJsonArray(const std::vector<CaptureRecord>& records) {
    KvList list;
    for (const CaptureRecord& record : records) list.AppendMap(CaptureMap(record));
    // Rows stored by older versions may hold invalid UTF-8: replaced, never thrown.
    return list.Json().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vantrel
