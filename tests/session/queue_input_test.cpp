/*
 * Checks the functions that turn what a user gives into queue entries: NaturalLess for ordering
 * names, MediaFilesIn for listing a folder, ReadPlaylistFile for M3U files and ReadQueueInput for
 * a mix of folders, playlists, addresses and files. The folder fixture writes real files into a
 * per-process temporary folder before each test and removes the whole folder afterwards, so the
 * readers work on the file system itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "session/queue_input.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Traced from the expected order: digit runs compare by value (ep2 before ep10, 第9集 before 第10集),
// equal values put more leading zeros first (ep02 before ep2), letters compare without case and
// upper case wins a tie (a before Ep1, Ep1 before ep1), a name that is a prefix of another comes
// first, and 20-digit runs, too long for a 64-bit integer, still compare by value.
TEST(QueueInputTest, NamesInNaturalOrder) {
    std::vector<std::string> names = {"ep10.mkv",
                                      "ep2.mkv",
                                      "Ep1.mkv",
                                      "ep02.mkv",
                                      "ep1b.mkv",
                                      "ep1.mkv",
                                      "第10集.mp4",
                                      "第9集.mp4",
                                      "a.mkv",
                                      "track 003.flac",
                                      "track 20.flac",
                                      "x99999999999999999999.ts",
                                      "x100000000000000000000.ts"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "a.mkv", "Ep1.mkv", "ep1.mkv", "ep1b.mkv", "ep02.mkv", "ep2.mkv",
                         "ep10.mkv", "track 003.flac", "track 20.flac", "x99999999999999999999.ts",
                         "x100000000000000000000.ts", "第9集.mp4", "第10集.mp4"}));
    // Each pair is checked both ways, so a comparator that also answered true for the reversed
    // pair, breaking the strict weak ordering std::sort relies on, fails here.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"ep2", "ep10"}, {"ep02", "ep2"}, {"A", "b"}, {"ep", "ep1"}}) {
        EXPECT_TRUE(NaturalLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(NaturalLess(b, a)) << b << " < " << a;
    }
}

class QueueFolderTest : public ::testing::Test {
protected:
    QueueFolderTest() {
        fs::create_directories(folder_ / "season" / "extras");
        for (const char* name : {"ep10.mkv", "ep2.mkv", "ep1.mkv", "ep1.srt", "notes.txt",
                                 "ep3.MP4", "index.m3u8", "song.flac"}) {
            std::ofstream(folder_ / "season" / name) << "x";
        }
    }
    ~QueueFolderTest() override { fs::remove_all(folder_); }
    std::string In(const std::string& name) const { return (folder_ / name).string(); }

    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    fs::path folder_ = fs::temp_directory_path() / ("vantrel-queue-" + std::to_string(::getpid()));
};

// Of the eight files only the five media ones come back: the subtitle, the text note and the HLS
// index are left out, the upper-case MP4 extension still counts, and the names come in natural
// order.
TEST_F(QueueFolderTest, AFolderGivesItsMediaFilesInNaturalOrder) {
    std::vector<std::string> names;
    for (const std::string& path : MediaFilesIn(In("season")))
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"ep1.mkv", "ep2.mkv", "ep3.MP4", "ep10.mkv", "song.flac"}));
}

// A playlist as players write them: a byte order mark, CRLF, comments,
// titles, relative, absolute, file:// and network entries.
TEST_F(QueueFolderTest, APlaylistFileGivesItsEntries) {
    std::ofstream(In("season/list.m3u"), std::ios::binary) << "\xEF\xBB\xBF#EXTM3U\r\n"
                                                              "# a comment\r\n"
                                                              "#EXTINF:-1,第一集\r\n"
                                                              "ep1.mkv\r\n"
                                                              "\r\n"
                                                              "../season/ep2.mkv\r\n"
                                                              "missing.mkv\r\n"
                                                              "#EXTINF:120,Radio\r\n"
                                                              "http://radio.example/live.mp3\r\n"
                                                              "file://"
                                                           << In("season/ep%31%30.mkv") << "\r\n"
                                                           << In("season/ep3.MP4") << "\n";
    std::string problem;
    const std::vector<QueueEntry> entries = ReadPlaylistFile(In("season/list.m3u"), &problem);
    using Kind = PushInput::Kind;
    // The lines give five entries: the header, comments and blank line are skipped, missing.mkv is
    // dropped because no such file exists, relative entries are resolved against the playlist's
    // folder, and an EXTINF title goes only to the entry right after it; ASSERT keeps the loop
    // below from indexing past a shorter result.
    ASSERT_EQ(entries.size(), 5u) << problem;
    const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
        {Kind::File, In("season/ep1.mkv"), "第一集"},
        {Kind::File, In("season/ep2.mkv"), ""},
        {Kind::Address, "http://radio.example/live.mp3", "Radio"},
        {Kind::File, In("season/ep10.mkv"), ""},
        {Kind::File, In("season/ep3.MP4"), ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(entries[i].value, std::get<1>(expected[i])) << i;
        EXPECT_EQ(entries[i].title, std::get<2>(expected[i])) << i;
    }

    // An HLS playlist is one stream: no list, and as an item it plays whole.
    std::ofstream(In("season/index.m3u8")) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\nseg0.ts\n";
    EXPECT_TRUE(ReadPlaylistFile(In("season/index.m3u8"), &problem).empty());
    EXPECT_EQ(problem, "an HLS stream, not a list of items");
    // A playlist that does not exist also gives no entries; its problem text is not checked here.
    EXPECT_TRUE(ReadPlaylistFile(In("none.m3u"), &problem).empty());
}

TEST_F(QueueFolderTest, SeveralItemsAtOnce) {
    std::ofstream(In("list.m3u")) << "http://a.example/1.mp4\nhttp://a.example/2.mp4\n";
    std::vector<PushInput> refused;
    const std::vector<QueueEntry> entries =
        ReadQueueInput({In("season"), "", In("list.m3u"), "10.0.0.5:8000/x.mp4",
                        In("season/index.m3u8"), "/no/such.mkv", "not an address"},
                       &refused);
    std::vector<std::string> values;
    for (const QueueEntry& entry : entries) values.push_back(entry.value);
    EXPECT_EQ(values, (std::vector<std::string>{
                          In("season/ep1.mkv"), In("season/ep2.mkv"), In("season/ep3.MP4"),
                          In("season/ep10.mkv"), In("season/song.flac"), "http://a.example/1.mp4",
                          "http://a.example/2.mp4", "http://10.0.0.5:8000/x.mp4",
                          In("season/index.m3u8")}));
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].value, "/no/such.mkv");
}

}  // namespace
}  // namespace vantrel
