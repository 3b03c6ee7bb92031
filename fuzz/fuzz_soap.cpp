// SOAP bodies: what controllers send to the emulated renderer, and what
// renderers answer to the program's actions; each request also through the
// renderer's action tables. GENA event bodies, which renderers send to our
// callback, are XML of the same kind.
#include "captures/didl_lite.h"
#include "captures/display_text.h"
#include "captures/wrapped_address.h"
#include "control/playback_state.h"
#include "fuzz_input.h"
#include "renderer/av_transport_service.h"
#include "renderer/rendering_control_service.h"
#include "renderer/soap_request.h"
#include "support/soap_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = vantrel::fuzz::Text(data, size);
    const vantrel::RendererRequest request = vantrel::ParseRendererRequest(body);
    vantrel::ReadSoapMessage(body);
    vantrel::PlaybackState state;
    vantrel::ApplyEvent(state, body);
    // CurrentURIMetaData of a cast, and the title as the program shows it.
    vantrel::DisplayableTitle(vantrel::ReadDidlLite(body).title);
    vantrel::DisplayableTitle(body);
    vantrel::InnerAddress(std::string(body));
    vantrel::RendererSession session;
    const vantrel::CaptureSink capture = [](const vantrel::CapturedCast& cast) {
        vantrel::ReadDidlLite(cast.metadata);
        // A phone's proxy address, unwrapped.
        vantrel::InnerAddress(cast.mediaAddress);
        return true;
    };
    const std::string controller = "10.0.0.7";
    for (const vantrel::ServiceActions* service :
         {&vantrel::kAvTransportActions, &vantrel::kRenderingControlActions}) {
        vantrel::Dispatch(*service, {request, controller, session, capture});
    }
    return 0;
}
