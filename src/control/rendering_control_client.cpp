/*
 * Wraps RenderingControl's volume and mute actions for instance 0, channel Master, over a
 * ServiceClient. Each getter reads one output value from the SOAP answer and turns text it cannot
 * read into a failure; each setter only reports whether the call succeeded.
 */
#include "control/rendering_control_client.h"

#include <charconv>

#include "control/playback_state.h"
#include "platform/text_search.h"

namespace vantrel {
namespace {

const SoapArguments kMaster{{"InstanceID", "0"}, {"Channel", "Master"}};

// What an answer without a usable value fails with.
ActionFailure Unreadable() {
    // Status 200 with no fault and no ended reason marks an answer that came but held no usable
    // value, set apart from request failures and faults.
    ActionFailure failure;
    failure.httpStatus = 200;
    return failure;
}

}  // namespace

ActionResult<int> RenderingControlClient::GetVolume() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetVolume", kMaster);
    if (!answer) return answer.Failure();
    const std::string text = answer->Value("CurrentVolume");
    const std::optional<int> volume = ParseVolume(text);
    if (!volume) {
        ActionFailure failure = Unreadable();
        // Text of only digits that ParseVolume still refuses is out of range, such as
        // "99999999999"; text like "abc" or an empty value leaves the flag false.
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            failure.volumeOutOfRange = true;  // "99999999999" is no volume
        return failure;
    }
    return *volume;
}

ActionResult<ActionDone> RenderingControlClient::SetVolume(int volume) const {
    return Done(service_.Call("SetVolume", {{"InstanceID", "0"},
                                            {"Channel", "Master"},
                                            {"DesiredVolume", std::to_string(volume)}}));
}

ActionResult<bool> RenderingControlClient::GetMute() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetMute", kMaster);
    if (!answer) return answer.Failure();
    // Lowercased first so "True" or "YES" match; anything outside the six spellings, an empty
    // value included, fails as unreadable.
    const std::string mute = AsciiLower(answer->Value("CurrentMute"));
    if (mute == "1" || mute == "true" || mute == "yes") return true;
    if (mute == "0" || mute == "false" || mute == "no") return false;
    return Unreadable();
}

ActionResult<ActionDone> RenderingControlClient::SetMute(bool mute) const {
    return Done(service_.Call("SetMute", {{"InstanceID", "0"},
                                          {"Channel", "Master"},
                                          {"DesiredMute", mute ? "1" : "0"}}));
}

}  // namespace vantrel
