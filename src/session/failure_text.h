#pragma once

#include <string>

#include "support/failure.h"
#include "support/words.h"

namespace vantrel {

// What the user was doing when it failed: its sentence starts with it.
enum class FailedTask {
    None,
    Push,     // "推送失败："
    Control,  // "操作失败："
};

// The one table that puts a failure into words: "推送失败：Play：UPnP错误 701
// Transition not available", "Push failed: Play: UPnP error 701 Transition
// not available". The device's own text is taken as it is, whatever it holds.
std::string FailureText(const Failure& failure, Language language,
                        FailedTask task = FailedTask::None);

}  // namespace vantrel
