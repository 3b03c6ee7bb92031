/*
 * Reads GENA event bodies into a PlaybackState and converts the media times and volumes that
 * renderers send. An event body is a propertyset whose LastChange properties each hold an escaped
 * XML document. ApplyEvent parses the body, ApplyLastChange parses each inner document, and
 * ApplyChange maps every element of instance 0 onto the state.
 */
#include "control/playback_state.h"

#include "captures/didl_lite.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>

#include "platform/limits.h"
#include "support/xml_local_names.h"

namespace vantrel {
namespace {

// Parses as UTF-8 with pugixml's default options; the result is false on any parse error.
bool Load(pugi::xml_document& document, std::string_view text) {
    return document.load_buffer(text.data(), text.size(), pugi::parse_default,
                                pugi::encoding_utf8);
}

void ApplyChange(PlaybackState& state, std::string_view name, const pugi::xml_node& element) {
    const char* value = element.attribute("val").value();
    const std::string_view channel = element.attribute("channel").value();
    if (name == "TransportState") {
        state.transportState = value;
    } else if (name == "AVTransportURI" || name == "CurrentTrackURI") {
        // An empty CurrentTrackURI keeps the address, while an empty AVTransportURI clears it.
        if (*value != '\0' || name == "AVTransportURI") state.uri = value;
    } else if (name == "AVTransportURIMetaData" || name == "CurrentTrackMetaData") {
        const std::string title = ReadDidlLite(value).title;
        if (!title.empty()) state.title = title;
    } else if (name == "CurrentTrackDuration" || name == "CurrentMediaDuration") {
        const std::string duration = KnownValue(value);
        // An empty or NOT_IMPLEMENTED CurrentMediaDuration keeps the duration, while
        // CurrentTrackDuration always replaces it.
        if (!duration.empty() || name == "CurrentTrackDuration") state.duration = duration;
    } else if (name == "Volume" && (channel.empty() || channel == "Master")) {
        // Out of range ("99999999999") is no volume: the last known one stays.
        if (const std::optional<int> volume = ParseVolume(element.attribute("val").value()))
            state.volume = *volume;
    } else if (name == "Mute" && (channel.empty() || channel == "Master")) {
        const std::string_view mute(value);
        // Any other text, such as "0" or "false", unmutes.
        state.mute = mute == "1" || mute == "true" || mute == "True";
    }
}

// A LastChange document: <Event><InstanceID val="0"><TransportState val=".."/>...
bool ApplyLastChange(PlaybackState& state, const std::string& lastChange) {
    pugi::xml_document document;
    if (!Load(document, lastChange)) return false;
    const pugi::xml_node event = ElementChild(document, "Event");
    // Counts elements across all instances, so the limit bounds the whole document.
    size_t read = 0;
    for (pugi::xml_node instance = ElementChild(event, "InstanceID"); instance;
         instance = instance.next_sibling()) {
        // A missing val reads as -1, so that instance is skipped rather than taken as 0.
        if (LocalName(instance) != "InstanceID" ||
            instance.attribute("val").as_int(-1) != 0)
            continue;
        for (pugi::xml_node change = instance.first_child();
             change && read < limits::kMaxEventProperties; change = change.next_sibling()) {
            if (change.type() != pugi::node_element) continue;
            ++read;
            ApplyChange(state, LocalName(change), change);
        }
    }
    return true;
}

}  // namespace

std::string KnownValue(std::string_view value) {
    // Renderers send NOT_IMPLEMENTED for a value they lack.
    return value == "NOT_IMPLEMENTED" ? std::string() : std::string(value);
}

bool ApplyEvent(PlaybackState& state, std::string_view body) {
    pugi::xml_document document;
    if (!Load(document, body)) return false;
    const pugi::xml_node propertySet = ElementChild(document, "propertyset");
    if (!propertySet) return false;
    size_t read = 0;
    for (pugi::xml_node property = propertySet.first_child();
         property && read < limits::kMaxEventProperties; property = property.next_sibling()) {
        const pugi::xml_node lastChange = ElementChild(property, "LastChange");
        if (!lastChange) continue;
        // Only LastChange properties count toward the limit.
        ++read;
        const std::string text = lastChange.text().get();
        // Some Samsung TVs escape the document once more than they should.
        if (!ApplyLastChange(state, text)) {
            pugi::xml_document unescaped;
            // Parsing the text inside an element undoes the extra escaping: the text
            // "&lt;Event&gt;" becomes "<Event>", which the second ApplyLastChange then reads as a
            // document.
            const std::string wrapped = "<x>" + text + "</x>";
            if (Load(unescaped, wrapped))
                ApplyLastChange(state, unescaped.first_child().text().get());
        }
    }
    // Returns true whenever the body parses, even if no inner document could be read.
    return true;
}

std::optional<int> ParseMediaTime(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Reads H:MM:SS and ignores any fraction: "1:02:03.500" gives 3600 + 120 + 3 = 3723. Fewer or
    // more than three fields fail.
    while (at < end && *at != '.') {
        if (count == 3) return std::nullopt;
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value < 0 || value > 1000000) return std::nullopt;
        parts[count++] = value;
        at = next;
        if (at < end && *at == ':') ++at;
        else break;
    }
    if (count != 3 || (at < end && *at != '.')) return std::nullopt;
    // "0:60:00" is refused; hours have no limit beyond the field cap.
    if (parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string FormatMediaTime(int seconds) {
    // Values below zero print as 0:00:00; 3723 prints as 1:02:03, with the hours unpadded.
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::optional<int> ParseVolume(std::string_view text) {
    int volume = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), volume);
    // Refuses empty text, a minus sign, trailing characters ("50 ") and anything above 65535,
    // including values too large for int.
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size() || volume > 65535) {
        return std::nullopt;
    }
    return volume;
}

}  // namespace vantrel
