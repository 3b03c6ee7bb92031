#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A file of our own in the temporary folder ($TMPDIR, else /tmp), readable
// by this user only, removed when the object goes.
class TempFile {
public:
    // A new file holding `bytes`, its name ending in `suffix` (".srt");
    // nothing when it cannot be written.
    static std::optional<TempFile> Write(std::string_view bytes, const std::string& suffix);

    TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& Path() const { return path_; }

private:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace vantrel
