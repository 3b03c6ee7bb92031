#pragma once

#include <mutex>
#include <string>

namespace vantrel {

// A text that one thread replaces while others read it: every reader gets
// either the old or the new value, whole.
class SyncedText {
public:
    void Set(std::string value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    std::string Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void Clear() { Set({}); }

private:
    mutable std::mutex mutex_;
    std::string value_;
};

}  // namespace vantrel
