#pragma once

#include <shared_mutex>

namespace vantrel {

// Reader-writer lock that guards the device list. Writers (the registry on the
// SSDP thread, the search-again button) take the exclusive side; every reader
// takes the shared side, so nobody reads a list that is being appended to.
class SharedLock {
public:
    void BeginWrite() { mutex_.lock(); }
    void EndWrite() { mutex_.unlock(); }
    void BeginRead() { mutex_.lock_shared(); }
    void EndRead() { mutex_.unlock_shared(); }

    // Scoped forms, for code that can leave early.
    class WriteScope {
    public:
        explicit WriteScope(SharedLock& lock) : lock_(lock) { lock_.BeginWrite(); }
        ~WriteScope() { lock_.EndWrite(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        SharedLock& lock_;
    };
    class ReadScope {
    public:
        explicit ReadScope(SharedLock& lock) : lock_(lock) { lock_.BeginRead(); }
        ~ReadScope() { lock_.EndRead(); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        SharedLock& lock_;
    };

private:
    std::shared_mutex mutex_;
};

}  // namespace vantrel
