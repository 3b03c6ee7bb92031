#include "control/media_query.h"

#include <pugixml.hpp>

#include "control/push.h"
#include "control/soap_action.h"
#include "devices/xml_local_names.h"
#include "devices/xml_path_reader.h"
#include "platform/limits.h"
#include "support/json_document.h"

namespace vantrel {
namespace {

constexpr const char* kResponseElement = "s:Envelope/s:Body/@1";

// Envelope, Body and the response element by local name, for renderers that
// write SOAP-ENV: or other prefixes.
KvMap DataByLocalNames(std::string_view body) {
    KvMap data;
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return data;
    }
    const pugi::xml_node response = ElementChild(SoapBody(document));
    size_t read = 0;
    for (pugi::xml_node child = response.first_child();
         child && read < limits::kMaxActionResponseValues; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        data.SetString(child.name(), child.text().get());
        ++read;
    }
    return data;
}

}  // namespace

std::string ParseActionResponse(std::string_view body) {
    XmlPathReader reader;
    reader.Load(body);
    KvMap data;
    for (const XmlElement& value :
         reader.Children(kResponseElement, limits::kMaxActionResponseValues)) {
        data.SetString(value.Name(), value.Text());
    }
    if (reader.Name(kResponseElement).empty()) data = DataByLocalNames(body);
    return CreateStoreMap("data", data).ToJSON(false);
}

std::string CallServiceAction(const KvMap& record, const std::string& serviceType,
                              const std::string& action, const std::string& argumentsJson,
                              const std::atomic<bool>* cancel) {
    const ServiceAddress service = FindService(record, serviceType);
    HttpOutcome outcome;
    return ParseActionResponse(InvokeAction(service.baseUrl, service.controlPath, serviceType,
                                            action, argumentsJson, outcome, cancel));
}

std::string CallServiceAction(DeviceRegistry registry, const std::string& serviceType,
                              const std::string& action, const std::string& argumentsJson,
                              int position) {
    return CallServiceAction(CopyDeviceRecord(registry, position), serviceType, action,
                             argumentsJson);
}

std::string FetchCurrentMedia(const KvMap& record, const std::atomic<bool>* cancel) {
    if (record.Empty()) return {};  // no renderer selected: nothing is sent
    JsonDocument answer;
    answer.Load(CallServiceAction(record, kAvTransportType, "GetMediaInfo",
                                  CreateStoreMap("InstanceID", "0").ToJSON(false), cancel));
    return answer.GetText("data.CurrentURI");
}

}  // namespace vantrel
