#include "control/push.h"

#include "control/didl_lite.h"
#include "control/soap_action.h"
#include "control/soap_response.h"
#include "platform/html_escape.h"

namespace vantrel {
namespace {

constexpr int kInvalidArgs = 402;
constexpr int kTransitionNotAvailable = 701;
constexpr int kTransportLocked = 705;

struct ActionResult {
    bool ok = false;
    std::string body;
    std::string reason;
    std::optional<SoapFault> fault;
};

// One action, judged: an HTTP 200 answer that is no SOAP fault succeeded.
ActionResult Invoke(const ServiceAddress& service, const std::string& action,
                    const KvMap& arguments, const std::atomic<bool>* cancel) {
    HttpOutcome outcome;
    ActionResult result;
    result.body = InvokeAction(service.baseUrl, service.controlPath, kAvTransportType, action,
                               arguments.ToJSON(false), outcome, cancel);
    const std::string prefix = action + "：";
    using Failure = HttpOutcome::Failure;
    switch (outcome.failure) {
        case Failure::None:
            break;
        case Failure::TimedOut:
            result.reason = prefix + "设备未在规定时间内应答";
            return result;
        case Failure::Cancelled:
            result.reason = prefix + "已取消";
            return result;
        case Failure::Unreachable:
        case Failure::TooLarge:
        case Failure::Other:
            result.reason = prefix + "无法连接设备";
            return result;
    }
    result.fault = ParseSoapFault(result.body);
    if (result.fault) {
        result.reason = prefix + "UPnP错误 " + std::to_string(result.fault->code);
        if (!result.fault->description.empty()) result.reason += " " + result.fault->description;
        return result;
    }
    if (outcome.status != 200) {
        result.reason = prefix + "HTTP " + std::to_string(outcome.status);
        return result;
    }
    result.ok = true;
    return result;
}

bool FaultIs(const ActionResult& result, int code) {
    return result.fault && result.fault->code == code;
}

ActionResult SetUri(const ServiceAddress& service, const std::string& mediaAddress,
                    const std::string& metadata, const std::atomic<bool>* cancel) {
    return Invoke(
        service, "SetAVTransportURI",
        CreateStoreMap("InstanceID", 0, "CurrentURI", HtmlspecialcharsEncode(mediaAddress),
                       "CurrentURIMetaData", HtmlspecialcharsEncode(metadata)),
        cancel);
}

bool IsPlaying(const ServiceAddress& service, const std::atomic<bool>* cancel) {
    const ActionResult info =
        Invoke(service, "GetTransportInfo", CreateStoreMap("InstanceID", 0), cancel);
    return info.ok && SoapResponseValue(info.body, "CurrentTransportState") == "PLAYING";
}

}  // namespace

// A later version of a service keeps every action of the earlier ones, so a
// renderer that offers only AVTransport:2 (Rygel) is controlled through it
// with the version 1 actions; without this the push went to the base address
// and Rygel answered 501. Names compare exactly, case included.
bool IsSameServiceAtLeastVersion(const std::string& offered, const std::string& wanted) {
    const size_t wantedColon = wanted.rfind(':');
    const size_t offeredColon = offered.rfind(':');
    if (wantedColon == std::string::npos || offeredColon != wantedColon ||
        offered.compare(0, wantedColon + 1, wanted, 0, wantedColon + 1) != 0) {
        return false;
    }
    const std::string offeredVersion = offered.substr(offeredColon + 1);
    const std::string wantedVersion = wanted.substr(wantedColon + 1);
    auto isNumber = [](const std::string& text) {
        return !text.empty() && text.size() < 6 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    return isNumber(offeredVersion) && isNumber(wantedVersion) &&
           std::stoi(offeredVersion) >= std::stoi(wantedVersion);
}

ServiceAddress FindService(const KvMap& record, const std::string& serviceType) {
    const int count = record.Count("service");
    auto typeOf = [&record](int i) {
        return record.GetString("//service[" + std::to_string(i) + "].serviceType");
    };
    auto addressOf = [&record](int i) {
        return ServiceAddress{record.GetString("url"),
                              record.GetString("//service[" + std::to_string(i) + "].controlURL")};
    };
    for (int i = 1; i <= count; ++i) {
        if (typeOf(i) == serviceType) return addressOf(i);
    }
    for (int i = 1; i <= count; ++i) {
        if (IsSameServiceAtLeastVersion(typeOf(i), serviceType)) return addressOf(i);
    }
    return addressOf(count + 1);  // none: an empty control path
}

PushResult PushToRecord(const KvMap& record, const std::string& mediaAddress,
                        const std::atomic<bool>* cancel) {
    const ServiceAddress service = FindService(record, kAvTransportType);
    // Empty metadata first: most renderers take it, and some Panasonic models
    // take nothing else (UMS #2307).
    std::string metadata;
    ActionResult set = SetUri(service, mediaAddress, metadata, cancel);
    // Some Samsung models refuse empty metadata with 402 Invalid Args (dlnap
    // #5, #22): describe the address and ask once more.
    if (FaultIs(set, kInvalidArgs)) {
        metadata = DidlLiteFor(mediaAddress);
        set = SetUri(service, mediaAddress, metadata, cancel);
    }
    // Renderers busy in another transport state refuse with 701 or 705 until
    // they are stopped (jellyfin-plugin-dlna #220; go2tv retries after 701).
    if (FaultIs(set, kTransitionNotAvailable) || FaultIs(set, kTransportLocked)) {
        Invoke(service, "Stop", CreateStoreMap("InstanceID", 0), cancel);
        set = SetUri(service, mediaAddress, metadata, cancel);
    }
    if (!set.ok) return {false, set.reason};
    const ActionResult play =
        Invoke(service, "Play", CreateStoreMap("InstanceID", 0, "Speed", "1"), cancel);
    if (play.ok) return {true, {}};
    if (play.fault && play.fault->code == kTransitionNotAvailable && IsPlaying(service, cancel)) {
        return {true, {}};
    }
    return {false, play.reason};
}

KvMap CopyDeviceRecord(DeviceRegistry registry, int position) {
    KvMap record;
    SharedLock::ReadScope read(registry.deviceListLock);
    registry.deviceList.GetMap(position, record);
    return record;
}

PushResult PushToRenderer(DeviceRegistry registry, const std::string& mediaAddress, int position,
                          const std::atomic<bool>* cancel) {
    return PushToRecord(CopyDeviceRecord(registry, position), mediaAddress, cancel);
}

}  // namespace vantrel
