/*
 * Answers the RenderingControl actions from the session. The getters read Volume and Mute, which
 * come from a real player when one is attached. The setters change the session and flag their
 * reply with stateChanged, so subscribers are sent RenderingControlEvent. Presets are one fixed
 * name.
 */
#include "renderer/rendering_control_service.h"

#include <array>

#include "platform/text_search.h"
#include "renderer/renderer_identity.h"
#include "renderer/soap_answers.h"

namespace vantrel {
namespace {

ActionReply Answer(const ActionContext& context,
                   const std::vector<std::pair<std::string, std::string>>& values = {}) {
    return Reply(renderer::kRenderingControlType, context, values);
}

ActionReply Changed(const ActionContext& context) {
    return Reply(renderer::kRenderingControlType, context, {}, true);
}

ActionReply GetVolume(const ActionContext& context) {
    return Answer(context, {{"CurrentVolume", std::to_string(context.session.Volume())}});
}

ActionReply GetMute(const ActionContext& context) {
    return Answer(context, {{"CurrentMute", context.session.Mute() ? "1" : "0"}});
}

ActionReply SetVolume(const ActionContext& context) {
    const std::string volume = context.request.Argument("DesiredVolume");
    // Digits only, at most three of them, and at most 100, so stoi cannot throw or overflow. "075"
    // gives 75; "-5", "101" and an empty argument fail with InvalidArgs.
    if (volume.empty() || volume.size() > 3 ||
        volume.find_first_not_of("0123456789") != std::string::npos || std::stoi(volume) > 100) {
        return FaultReply(UpnpError::InvalidArgs);
    }
    context.session.SetVolume(std::stoi(volume));
    return Changed(context);
}

ActionReply SetMute(const ActionContext& context) {
    const std::string mute = AsciiLower(context.request.Argument("DesiredMute"));
    // Any other text, an absent argument included, unmutes.
    context.session.SetMute(mute == "1" || mute == "true" || mute == "yes");
    return Changed(context);
}

ActionReply ListPresets(const ActionContext& context) {
    return Answer(context, {{"CurrentPresetNameList", "FactoryDefaults"}});
}

ActionReply SelectPreset(const ActionContext& context) {
    // Accepts any preset name and changes nothing.
    return Answer(context);
}

// Dispatch searches this table in order, by exact action name.
constexpr std::array kActions{
    ActionEntry{"GetVolume", GetVolume},     ActionEntry{"GetMute", GetMute},
    ActionEntry{"SetVolume", SetVolume},     ActionEntry{"SetMute", SetMute},
    ActionEntry{"ListPresets", ListPresets}, ActionEntry{"SelectPreset", SelectPreset},
};

}  // namespace

const ServiceActions kRenderingControlActions{renderer::kRenderingControlType, kActions};

std::string RenderingControlEvent(const RendererSession& session) {
    return EventPropertySet({{"LastChange", session.RenderingControlLastChange()}});
}

}  // namespace vantrel
