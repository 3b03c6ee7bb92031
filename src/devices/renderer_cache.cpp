#include "devices/renderer_cache.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/limits.h"
#include "platform/user_directories.h"

namespace vantrel {
namespace {

// One line: uuid, TAB, location, TAB, misses. Anything else is skipped.
bool ParseLine(const std::string& line, RememberedRenderer& renderer) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) return false;
    renderer.uuid = line.substr(0, first);
    renderer.location = line.substr(first + 1, second - first - 1);
    const std::string misses = line.substr(second + 1);
    if (renderer.uuid.empty() || !renderer.location.starts_with("http://") || misses.size() != 1 ||
        misses[0] < '0' || misses[0] > '9') {
        return false;
    }
    renderer.misses = misses[0] - '0';
    return true;
}

bool Writable(const std::string& text) {
    return !text.empty() && text.size() <= limits::kMaxCallbackLength &&
           text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

void RendererCache::SetPath(std::string path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    loaded_ = false;
    renderers_.clear();
}

std::vector<RememberedRenderer> RendererCache::Load() {
    std::lock_guard lock(mutex_);
    return RenderersLocked();
}

std::vector<RememberedRenderer>& RendererCache::RenderersLocked() {
    if (loaded_ || path_.empty()) return renderers_;
    loaded_ = true;
    std::ifstream file(path_);
    std::string line;
    while (renderers_.size() < limits::kMaxRememberedRenderers && std::getline(file, line)) {
        RememberedRenderer renderer;
        if (ParseLine(line, renderer)) renderers_.push_back(std::move(renderer));
    }
    return renderers_;
}

void RendererCache::WriteLocked() const {
    std::error_code error;
    const std::filesystem::path path(path_);
    std::filesystem::create_directories(path.parent_path(), error);
    std::ostringstream text;
    for (const RememberedRenderer& renderer : renderers_)
        text << renderer.uuid << '\t' << renderer.location << '\t' << renderer.misses << '\n';
    // Written aside, then renamed over the old file: a crash leaves one of
    // the two whole.
    const std::string temporary = path_ + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << text.str();
        if (!file) return;
    }
    std::filesystem::rename(temporary, path, error);
}

void RendererCache::Remember(const std::string& uuid, const std::string& location) {
    if (!Writable(uuid) || !Writable(location) || !location.starts_with("http://")) return;
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    std::vector<RememberedRenderer>& renderers = RenderersLocked();
    if (!renderers.empty() && renderers.front().uuid == uuid &&
        renderers.front().location == location && renderers.front().misses == 0) {
        return;  // nothing changes: no write
    }
    std::erase_if(renderers, [&uuid](const RememberedRenderer& r) { return r.uuid == uuid; });
    renderers.insert(renderers.begin(), {uuid, location, 0});
    if (renderers.size() > limits::kMaxRememberedRenderers)
        renderers.resize(limits::kMaxRememberedRenderers);
    WriteLocked();
}

void RendererCache::Missed(const std::string& uuid) {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return;
    std::vector<RememberedRenderer>& renderers = RenderersLocked();
    for (RememberedRenderer& renderer : renderers) {
        if (renderer.uuid == uuid) ++renderer.misses;
    }
    std::erase_if(renderers, [](const RememberedRenderer& r) { return r.misses >= kMaxMisses; });
    WriteLocked();
}

std::string DefaultRendererCachePath() {
    const std::string directory = ProgramDirectory("XDG_CACHE_HOME", ".cache");
    return directory.empty() ? directory : directory + "/renderers";
}

}  // namespace vantrel
