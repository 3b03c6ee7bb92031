#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vantrel {

// A renderer listed in an earlier run, and how often its remembered location
// failed since.
struct RememberedRenderer {
    std::string uuid;
    std::string location;
    int misses = 0;
    bool chosen = false;  // the user pushed to it
    bool added = false;   // the user added it by its address: kept until forgotten
};

// Renderers listed before, remembered across runs (one file, one line per
// renderer), so that a TV seen before is fetched at start beside the search
// and listed within milliseconds instead of after its answer. A missing or
// corrupt file reads as empty and is written anew at the next change. Holds
// at most limits::kMaxRememberedRenderers: the renderers the user pushed to
// first, then the others, each kind the most recently listed first. Made-up
// devices announced by the hundred must not push the user's TV out: a
// renderer the user chose goes only after kMaxMisses failures in a row, and
// after every other; another goes at its first failure once more than
// kUncontestedEntries are remembered. One the user added by its address
// never goes by itself.
//
// The file is read once, at the first use after SetPath; from then on the
// cache works on its copy and writes the file at each change.
//
// Threads: any; the file is read and written by the thread that uses the
// cache (the description workers, never the window's).
class RendererCache {
public:
    static constexpr int kMaxMisses = 3;
    // Up to this many entries (more renderers than a home holds), every
    // entry gets kMaxMisses chances.
    static constexpr size_t kUncontestedEntries = 16;

    // Without a path the cache remembers nothing.
    void SetPath(std::string path);
    std::vector<RememberedRenderer> Load();
    // Listed now at `location`: first in the file, misses forgotten.
    void Remember(const std::string& uuid, const std::string& location);
    // Its remembered location failed, or now names another device.
    void Missed(const std::string& uuid);
    // The user pushed to it at `location`: kept ahead of the others.
    void Chose(const std::string& uuid, const std::string& location);
    // The user added it by its address (multicast does not reach it): kept
    // first, whatever fails, until Forget. False when it cannot be kept
    // (no cache file, or a location that cannot be written).
    bool AddByHand(const std::string& uuid, const std::string& location);
    // Forgets the renderer; false when it was not remembered.
    bool Forget(const std::string& uuid);

private:
    // The renderers, read from the file at the first call.
    std::vector<RememberedRenderer>& RenderersLocked();
    // Remember and Chose: listed now at `location`, first among its kind.
    void Keep(const std::string& uuid, const std::string& location, bool chosen,
              bool added = false);
    // Puts `renderer` first among its kind, unless it is already, and keeps
    // the bound; false when nothing changed.
    bool PutFirstLocked(RememberedRenderer renderer);
    void WriteLocked() const;

    std::mutex mutex_;
    std::string path_;                           // guarded by mutex_
    bool loaded_ = false;                        // guarded by mutex_
    std::vector<RememberedRenderer> renderers_;  // guarded by mutex_
};

// $XDG_CACHE_HOME/vantrel/renderers, else ~/.cache/vantrel/renderers; empty
// when neither variable is set.
std::string DefaultRendererCachePath();

}  // namespace vantrel
