// SOAP bodies: what controllers send to the emulated renderer, and what
// renderers answer to the program's actions.
#include "control/media_query.h"
#include "control/soap_response.h"
#include "fuzz_input.h"
#include "renderer/renderer_endpoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = vantrel::fuzz::Text(data, size);
    vantrel::ParseRendererRequest(body);
    vantrel::ParseActionResponse(body);
    vantrel::ParseSoapFault(body);
    vantrel::SoapResponseValue(body, "CurrentTransportState");
    return 0;
}
