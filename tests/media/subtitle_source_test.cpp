/*
 * Checks which subtitle files are found beside a film and in what order, and the reasons given
 * when a subtitle file or address cannot be read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/subtitle_source.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Players find a film's subtitles by its name; Chinese ones are the ones
// this program's users want first.
TEST(SubtitleSourceTest, TheFilesBesideAFilmChineseFirst) {
    const fs::path folder =
        fs::temp_directory_path() / ("vantrel-beside-" + std::to_string(::getpid()));
    // A folder named like a subtitle, film.srt.d, must not be listed.
    fs::create_directories(folder / "film.srt.d");
    for (const char* name :
         {"film.mkv", "film.srt", "film.en.srt", "film.zh-CN.srt", "film.chs.ASS", "film.简体.vtt",
          "film.nfo", "film2.srt", "filmmaker.srt", "other.zh.srt",
          "film.a-language-part-much-too-long-to-be-one.srt"}) {
        std::ofstream(folder / name) << "x";
    }
    std::vector<std::string> names;
    for (const std::string& path : SubtitleFilesBeside((folder / "film.mkv").string()))
        names.push_back(fs::path(path).filename().string());
    // Only film.<ext> and film.<tag>.<ext> with a subtitle extension are kept, and the extension's
    // case does not matter. Chinese tags come first, then the untagged file, then other languages.
    // film2, filmmaker, other, the .nfo and the overlong tag are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"film.chs.ASS", "film.zh-CN.srt", "film.简体.vtt",
                                               "film.srt", "film.en.srt"}));
    EXPECT_TRUE(SubtitleFilesBeside((folder / "none.mp4").string()).empty());
    EXPECT_TRUE(SubtitleFilesBeside("/no/such/folder/film.mkv").empty());
    fs::remove_all(folder);
}

TEST(SubtitleSourceTest, AFileThatIsNoSubtitleSaysWhy) {
    const fs::path path =
        fs::temp_directory_path() / ("vantrel-not-subtitle-" + std::to_string(::getpid()) + ".srt");
    std::ofstream(path) << "this is no subtitle\n";
    const SubtitleText read = ReadSubtitleFile(path.string());
    EXPECT_FALSE(read.srt);
    EXPECT_EQ(read.name, path.filename().string());
    EXPECT_EQ(read.problem, "no subtitle cues could be read");
    fs::remove(path);
    // Once the file is removed, the same call reports that it cannot be opened.
    EXPECT_EQ(ReadSubtitleFile(path.string()).problem, "cannot be opened");
    EXPECT_EQ(FetchSubtitle("file:///etc/passwd", {}).problem, "not an http(s) address");
}

}  // namespace
}  // namespace vantrel
