/*
 * Keeps the remembered renderers as a tab-separated text file, with an in-memory copy guarded by
 * mutex_. RenderersLocked reads the file once after SetPath, and ParseLine drops malformed lines.
 * After that every change goes through the copy. Keep merges an existing entry's flags and
 * PutFirstLocked reorders and bounds the list, Missed counts failures and drops entries, and
 * Forget erases; each then rewrites the whole file with WriteLocked. With an empty path, the
 * change methods return before touching anything and Load returns an empty list.
 */
#include "devices/renderer_cache.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/limits.h"
#include "platform/user_directories.h"

namespace vantrel {
namespace {

// Appended after the misses field, chosen before added, so ParseLine strips them in the reverse
// order.
constexpr std::string_view kChosenMark = "\tchosen";
constexpr std::string_view kAddedMark = "\tadded";

// One line: uuid, TAB, location, TAB, misses, then TAB "chosen" for a
// renderer the user pushed to and TAB "added" for one the user added by its
// address. Anything else is skipped.
bool ParseLine(std::string line, RememberedRenderer& renderer) {
    if (line.ends_with(kAddedMark)) {
        renderer.added = true;
        line.resize(line.size() - kAddedMark.size());
    }
    if (line.ends_with(kChosenMark)) {
        renderer.chosen = true;
        line.resize(line.size() - kChosenMark.size());
    }
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    // Exactly two tabs must remain, so a missing field or a stray tab anywhere rejects the line.
    if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos)
        return false;
    renderer.uuid = line.substr(0, first);
    renderer.location = line.substr(first + 1, second - first - 1);
    const std::string misses = line.substr(second + 1);
    // misses must be a single digit, such as the 0 to 2 that entries below kMaxMisses carry.
    if (renderer.uuid.empty() || !renderer.location.starts_with("http://") || misses.size() != 1 ||
        misses[0] < '0' || misses[0] > '9') {
        return false;
    }
    renderer.misses = misses[0] - '0';
    return true;
}

// A tab, CR or LF would break the one-line, tab-separated format on reload.
bool Writable(const std::string& text) {
    return !text.empty() && text.size() <= limits::kMaxCallbackLength &&
           text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

void RendererCache::SetPath(std::string path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    // Clearing loaded_ makes the next use read the new file; the old copy is discarded.
    loaded_ = false;
    renderers_.clear();
}

std::vector<RememberedRenderer> RendererCache::Load() {
    std::lock_guard lock(mutex_);
    return RenderersLocked();
}

std::vector<RememberedRenderer>& RendererCache::RenderersLocked() {
    // Once loaded, or with no path, the copy is returned as it is. A file that cannot be opened
    // leaves the copy empty, because getline fails at once.
    if (loaded_ || path_.empty()) return renderers_;
    loaded_ = true;
    std::ifstream file(path_);
    std::string line;
    // Stops after kMaxRememberedRenderers accepted lines and ignores the rest.
    while (renderers_.size() < limits::kMaxRememberedRenderers && std::getline(file, line)) {
        RememberedRenderer renderer;
        if (ParseLine(line, renderer)) renderers_.push_back(std::move(renderer));
    }
    return renderers_;
}

void RendererCache::WriteLocked() const {
    std::error_code error;
    const std::filesystem::path path(path_);
    // The error is ignored here; if the directory is missing, the write below fails and nothing is
    // renamed.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ostringstream text;
    for (const RememberedRenderer& renderer : renderers_)
        text << renderer.uuid << '\t' << renderer.location << '\t' << renderer.misses
             << (renderer.chosen ? kChosenMark : std::string_view())
             << (renderer.added ? kAddedMark : std::string_view()) << '\n';
    // Written aside, then renamed over the old file: a crash leaves one of
    // the two whole.
    const std::string temporary = path_ + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << text.str();
        // On a failed write the old file stays as it was, while the copy in memory keeps the
        // change.
        if (!file) return;
    }
    std::filesystem::rename(temporary, path, error);
}

void RendererCache::Remember(const std::string& uuid, const std::string& location) {
    Keep(uuid, location, false);
}

void RendererCache::Chose(const std::string& uuid, const std::string& location) {
    Keep(uuid, location, true);
}

bool RendererCache::AddByHand(const std::string& uuid, const std::string& location) {
    // These checks repeat Keep's own so the caller can be told of a failure. The path check locks
    // briefly and releases before Keep locks again.
    if (!Writable(uuid) || !Writable(location) || !location.starts_with("http://")) return false;
    {
        std::lock_guard lock(mutex_);
        if (path_.empty()) return false;
    }
    // Keep still merges an earlier chosen mark into this entry.
    Keep(uuid, location, false, true);
    return true;
}

bool RendererCache::Forget(const std::string& uuid) {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return false;
    // Loading first lets a renderer known only from the file be forgotten.
    if (std::erase_if(RenderersLocked(),
                      [&uuid](const RememberedRenderer& r) { return r.uuid == uuid; }) == 0)
        return false;
    WriteLocked();
    return true;
}

void RendererCache::Keep(const std::string& uuid, const std::string& location, bool chosen,
                         bool added) {
    if (!Writable(uuid) || !Writable(location) || !location.starts_with("http://")) return;
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    // Listed again, a renderer the user chose or added stays so.
    for (const RememberedRenderer& renderer : RenderersLocked()) {
        if (renderer.uuid != uuid) continue;
        chosen = chosen || renderer.chosen;
        added = added || renderer.added;
    }
    // misses 0: being listed clears past failures. The file is rewritten only when something
    // changed.
    if (PutFirstLocked({uuid, location, 0, chosen, added})) WriteLocked();
}

bool RendererCache::PutFirstLocked(RememberedRenderer renderer) {
    std::vector<RememberedRenderer>& renderers = renderers_;
    // Those added by hand and chosen ones first, each kind the most recent
    // first.
    const auto mine = [](const RememberedRenderer& r) { return r.chosen || r.added; };
    // Chosen or added entries go to the front. Others go just after the last chosen or added
    // entry, which is the first stranger, or the end if there is none.
    const auto first = mine(renderer)
                           ? renderers.begin()
                           : std::find_if(renderers.begin(), renderers.end(),
                                          [&](const RememberedRenderer& r) { return !mine(r); });
    // Already first among its kind with identical fields, so nothing changes.
    if (first != renderers.end() && first->uuid == renderer.uuid &&
        first->location == renderer.location && first->misses == 0 &&
        first->chosen == renderer.chosen && first->added == renderer.added) {
        return false;
    }
    // The index is taken before the erase. For example, in [C chosen, A, B], re-putting stranger B
    // gives index 1, then [C, A] after the erase, then [C, B, A]. min keeps the index within the
    // shortened list.
    const size_t index = static_cast<size_t>(first - renderers.begin());
    std::erase_if(renderers,
                  [&renderer](const RememberedRenderer& r) { return r.uuid == renderer.uuid; });
    renderers.insert(
        renderers.begin() + static_cast<std::ptrdiff_t>(std::min(index, renderers.size())),
        std::move(renderer));
    // Over the bound, the oldest stranger goes; a chosen one only when there
    // is no other.
    if (renderers.size() > limits::kMaxRememberedRenderers) renderers.pop_back();
    return true;
}

void RendererCache::Missed(const std::string& uuid) {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    std::vector<RememberedRenderer>& renderers = RenderersLocked();
    // Contested means more than kUncontestedEntries entries are remembered.
    const bool contested = renderers.size() > kUncontestedEntries;
    for (RememberedRenderer& renderer : renderers) {
        // Added by hand: it may be off now; only the user forgets it.
        if (renderer.uuid != uuid || renderer.added) continue;
        ++renderer.misses;
        // With 20 entries, one miss sets an unchosen renderer to kMaxMisses and it is erased,
        // while a chosen one goes from 1 to 2 misses and stays.
        if (contested && !renderer.chosen) renderer.misses = kMaxMisses;
    }
    std::erase_if(renderers, [](const RememberedRenderer& r) { return r.misses >= kMaxMisses; });
    // The file is rewritten even when no entry matched.
    WriteLocked();
}

std::string DefaultRendererCachePath() {
    const std::string directory = ProgramDirectory("XDG_CACHE_HOME", ".cache");
    // An empty directory stays empty, so the cache stays disabled.
    return directory.empty() ? directory : directory + "/renderers";
}

}  // namespace vantrel
