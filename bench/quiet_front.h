/*
 * Implements every SessionFront hook as a no-op: posted UI tasks are dropped unrun, messages,
 * failures and capture rows are discarded, and the language is always English. This lets a session
 * run with no window in the benchmarks.
 */
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "session/session_front.h"

namespace vantrel::bench {

// A session's front that shows nothing: benchmarks measure, they do not talk.
class QuietFront : public SessionFront {
public:
    void PostToUi(std::function<void()>) override {}
    void PostToUiAfter(std::chrono::milliseconds, std::function<void()>) override {}
    Language Speaks() const override { return Language::English; }
    using SessionFront::Tell;
    void Tell(const Words&, const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void ShowFailure(const Failure&, FailedTask) override {}
    void AppendCaptureRow(const CaptureRecord&) override {}
    void SetCaptureOutcome(int64_t, const std::string&) override {}
};

}  // namespace vantrel::bench
