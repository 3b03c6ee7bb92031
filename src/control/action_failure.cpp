#include "control/action_failure.h"

namespace vantrel {

std::string FailureReason(const std::string& action, const ActionFailure& failure) {
    const std::string prefix = action + "：";
    using Ended = HttpOutcome::Failure;
    switch (failure.ended) {
        case Ended::None:
            break;
        case Ended::TimedOut:
            return prefix + "设备未在规定时间内应答";
        case Ended::Cancelled:
            return prefix + "已取消";
        case Ended::TooLarge:
            return prefix + "设备的应答过大";
        case Ended::Unreachable:
        case Ended::Other:
            return prefix + "无法连接设备";
    }
    if (!failure.unreadable.empty()) return prefix + failure.unreadable;
    if (failure.fault) {
        std::string reason = prefix + "UPnP错误 " + std::to_string(failure.fault->code);
        if (!failure.fault->description.empty()) reason += " " + failure.fault->description;
        return reason;
    }
    return prefix + "HTTP " + std::to_string(failure.httpStatus);
}

}  // namespace vantrel
