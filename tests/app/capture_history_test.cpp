#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "captures/capture_export.h"
#include "captures/capture_history.h"
#include "fake_view.h"
#include "helpers/child_process.h"
#include "platform/sqlite_database.h"
#include "session/capture_list.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

CapturedCast Cast(const std::string& url, const std::string& title = {}) {
    const std::string metadata =
        title.empty()
            ? std::string()
            : "<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><item><dc:title>" + title +
                  "</dc:title></item></DIDL-Lite>";
    return {url, metadata, "10.0.0.7", "Lavf/58.76.100"};
}

size_t Messages(const testing::FakeView& view) {
    const auto events = view.Events();
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(),
                      [](const std::string& e) { return e.starts_with("message "); }));
}

// One run of the sniff page: a history on the file, a list over it, and a
// view that records what it shows.
struct SniffRun {
    explicit SniffRun(const std::string& path) {
        history.Open(path);
        list.ShowHistory();
    }
    CaptureHistory history;
    testing::FakeView view;
    CaptureList list{view, &history};
};

class CaptureHistoryTest : public ::testing::Test {
protected:
    ~CaptureHistoryTest() override { fs::remove_all(folder_); }
    std::string Path() const { return (folder_ / "captures.db").string(); }

    fs::path folder_ =
        fs::temp_directory_path() / ("vantrel-history-" + std::to_string(::getpid()));
};

// A recording's state is kept with its capture; one the file says runs when
// the next window starts was cut short, and shows as interrupted.
TEST_F(CaptureHistoryTest, RecordingsAreKeptAndOnesCutShortShowInterrupted) {
    const CaptureRecording complete{"complete", "/videos/Vantrel/a 2026-12-14 07.30.05.mp4", 600,
                                    ""};
    {
        SniffRun first(Path());
        first.list.OnMediaCaptured(Cast("http://cdn/a.m3u8"));
        first.list.OnMediaCaptured(Cast("http://cdn/b.m3u8"));
        first.list.OnRecording(1, complete, "已录制：0:10:00", true);
        first.list.OnRecording(2, {"recording", "", 0, ""}, "录制中：0:00:00", true);
        // Progress is shown, not written each time.
        first.list.OnRecording(2, {"recording", "", 12, ""}, "录制中：0:00:12", false);
        first.view.RunPosted();
        ASSERT_EQ(first.list.Rows().size(), 2u);
        EXPECT_EQ(first.list.Rows()[1].recording.seconds, 12);
    }
    SniffRun second(Path());
    ASSERT_EQ(second.list.Rows().size(), 2u);
    EXPECT_EQ(second.list.Rows()[0].recording, complete);
    EXPECT_EQ(second.list.Rows()[1].recording.state, "interrupted");
    const auto events = second.view.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "recording 1 complete 已录制：0:10:00"),
              events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "recording 2 interrupted 录制中断：0:00:00"),
              events.end());
}

TEST_F(CaptureHistoryTest, CapturesOfOneRunAreThereInTheNextAndNumberingGoesOn) {
    {
        SniffRun first(Path());
        ASSERT_TRUE(first.history.IsOpen()) << first.history.Problem();
        first.list.OnMediaCaptured(Cast("http://127.0.0.1:9000/a.m3u8", "第一集 &amp; 预告"));
        first.list.OnMediaCaptured(Cast("http://cdn/b.mp4"));
        first.view.RunPosted();
        EXPECT_EQ(first.view.Events(),
                  (std::vector<std::string>{"row 1 http://10.0.0.7:9000/a.m3u8 (sent "
                                            "http://127.0.0.1:9000/a.m3u8) \"第一集 & 预告\"",
                                            "row 2 http://cdn/b.mp4"}));
    }
    {
        SniffRun second(Path());
        // Shown at start, every member kept.
        ASSERT_EQ(second.list.Rows().size(), 2u);
        const CaptureRecord& kept = second.list.Rows()[0];
        EXPECT_EQ(kept.number, 1);
        EXPECT_EQ(kept.url, "http://10.0.0.7:9000/a.m3u8");
        EXPECT_EQ(kept.original, "http://127.0.0.1:9000/a.m3u8");
        EXPECT_EQ(kept.title, "第一集 & 预告");
        EXPECT_EQ(kept.source, "10.0.0.7");
        EXPECT_EQ(kept.userAgent, "Lavf/58.76.100");
        EXPECT_GT(kept.timeMs, 1700000000000);
        second.list.OnMediaCaptured(Cast("http://cdn/c.mp4"));
        second.view.RunPosted();
        EXPECT_EQ(second.view.Events().back(), "row 3 http://cdn/c.mp4");
        second.list.Clear();
    }
    SniffRun third(Path());
    EXPECT_TRUE(third.list.Rows().empty());
    third.list.OnMediaCaptured(Cast("http://cdn/d.mp4"));
    third.view.RunPosted();
    EXPECT_EQ(third.view.Events(), std::vector<std::string>{"row 1 http://cdn/d.mp4"});
}

// A history that cannot be used is said once; capturing goes on in memory.
TEST_F(CaptureHistoryTest, AnUnusableHistoryIsSaidOnceAndCapturingGoesOn) {
    const auto captureTwice = [](SniffRun& run) {
        run.list.OnMediaCaptured(Cast("http://cdn/1.mp4"));
        run.list.OnMediaCaptured(Cast("http://cdn/2.mp4"));
        run.view.RunPosted();
        run.view.RunPosted();
        const auto events = run.view.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "row 1 http://cdn/1.mp4"), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "row 2 http://cdn/2.mp4"), 1);
        EXPECT_EQ(Messages(run.view), 1u);
        EXPECT_NE(events.front().find("message 捕获历史不可用，捕获只保存在内存中："),
                  std::string::npos)
            << events.front();
    };

    fs::create_directories(folder_);
    std::ofstream(Path()) << std::string(8192, 'x');  // not a database
    {
        SniffRun corrupt(Path());
        EXPECT_FALSE(corrupt.history.IsOpen());
        captureTwice(corrupt);
    }
    fs::remove(Path());
    std::ofstream((folder_ / "file").string()) << "a file where a folder should be";
    {
        SniffRun unusable((folder_ / "file" / "captures.db").string());
        EXPECT_FALSE(unusable.history.IsOpen());
        captureTwice(unusable);
    }
}

// Another process (Python's sqlite3, a program of its own) holds the file's
// write lock for `holdSeconds` after storing one capture of its own.
std::unique_ptr<testing::ChildProcess> HoldLock(const std::string& path, double holdSeconds) {
    const std::string script =
        "import sqlite3, sys, time\n"
        "db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=0)\n"
        "db.execute('BEGIN EXCLUSIVE')\n"
        "db.execute(\"INSERT INTO captures(url, original, title, class, type, source, user_agent,"
        " time) VALUES('http://other/', '', '', '', '', '', '', 0)\")\n"
        "print('held', flush=True)\n"
        "time.sleep(float(sys.argv[2]))\n"
        "db.execute('COMMIT')\n";
    auto child = std::make_unique<testing::ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3", "-c", script, path, std::to_string(holdSeconds)});
    const std::optional<std::string> line = child->ReadLine(std::chrono::seconds(10));
    if (line != "held") return nullptr;
    return child;
}

// A lock another process holds is waited for; held past the wait, the cast
// is refused (the app is told), said once, and the next cast is stored again
// under a number the file gave, which the other process never had.
TEST_F(CaptureHistoryTest, ALockedHistoryRefusesTheCastInsteadOfLosingIt) {
    SniffRun run(Path());
    ASSERT_TRUE(run.history.IsOpen()) << run.history.Problem();
    {
        const auto shortLock = HoldLock(Path(), 0.8);
        ASSERT_TRUE(shortLock);
        EXPECT_TRUE(run.list.OnMediaCaptured(Cast("http://cdn/waited.mp4")));
        EXPECT_EQ(shortLock->Wait(), 0);
    }
    {
        const auto longLock = HoldLock(Path(), 7);
        ASSERT_TRUE(longLock);
        EXPECT_FALSE(run.list.OnMediaCaptured(Cast("http://cdn/refused.mp4")));
        // While it stays locked, casts are refused at once, not after the
        // whole wait each (they hold the renderer's server threads).
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(run.list.OnMediaCaptured(Cast("http://cdn/refused-too.mp4")));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(longLock->Wait(), 0);
    }
    EXPECT_TRUE(run.list.OnMediaCaptured(Cast("http://cdn/after.mp4")));
    run.view.RunPosted();
    run.view.RunPosted();
    const auto events = run.view.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "row 2 http://cdn/waited.mp4"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "row 4 http://cdn/after.mp4"), 1);
    EXPECT_EQ(Messages(run.view), 1u);
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) {
                               return e.starts_with("message 捕获未能保存，已请发送方重试：");
                           }),
              events.end());
    std::vector<std::string> stored;
    for (const CaptureRecord& record : run.history.Load(10))
        stored.push_back(std::to_string(record.number) + " " + record.url);
    EXPECT_EQ(stored, (std::vector<std::string>{"1 http://other/", "2 http://cdn/waited.mp4",
                                                "3 http://other/", "4 http://cdn/after.mp4"}));
}

// Two instances of the program share the file: each number once, none lost.
TEST_F(CaptureHistoryTest, TwoInstancesStoreIntoOneHistory) {
    CaptureHistory first;
    CaptureHistory second;
    ASSERT_TRUE(first.Open(Path()));
    ASSERT_TRUE(second.Open(Path()));
    const auto store = [](CaptureHistory& history, const std::string& prefix) {
        for (int i = 0; i < 200; ++i) {
            CaptureRecord record;
            record.url = prefix + std::to_string(i);
            EXPECT_GT(history.Store(record), 0) << history.Problem();
        }
    };
    std::thread a(store, std::ref(first), "http://a/");
    std::thread b(store, std::ref(second), "http://b/");
    a.join();
    b.join();
    const std::vector<CaptureRecord> kept = first.Load(1000);
    ASSERT_EQ(kept.size(), 400u);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].number, static_cast<int64_t>(i + 1));
}

// How 转推 went is kept with the capture: the next run shows it on its row.
TEST_F(CaptureHistoryTest, ForwardOutcomesAreKeptWithTheirCaptures) {
    {
        SniffRun first(Path());
        ASSERT_TRUE(first.list.OnMediaCaptured(Cast("http://cdn/a.m3u8")));
        ASSERT_TRUE(first.list.OnMediaCaptured(Cast("http://cdn/b.m3u8")));
        first.list.OnForwarded(1, "推送失败：SetAVTransportURI：无法连接设备");
        first.list.OnForwarded(2, "完成");
        first.view.RunPosted();
        EXPECT_EQ(first.list.Rows()[1].forwardOutcome, "完成");
    }
    SniffRun second(Path());
    EXPECT_EQ(second.view.Events(),
              (std::vector<std::string>{"row 1 http://cdn/a.m3u8",
                                        "outcome 1 推送失败：SetAVTransportURI：无法连接设备",
                                        "row 2 http://cdn/b.m3u8", "outcome 2 完成"}));
    EXPECT_NE(CaptureJson(second.list.Rows()[1]).find("\"forward\":\"完成\""), std::string::npos);
}

TEST(CaptureExportTest, PlaylistAndJsonCarryTitlesAndSenders) {
    std::vector<CaptureRecord> records(2);
    records[0].number = 1;
    records[0].url = "http://cdn/a.m3u8?x=1&y=2";
    records[0].title = "新闻\n直播";
    records[0].source = "10.0.0.7";
    records[0].timeMs = 0;
    records[1].number = 2;
    records[1].url = "http://cdn/b.mp4";
    records[1].original = "http://127.0.0.1/b.mp4";
    EXPECT_EQ(CapturesM3u(records),
              "#EXTM3U\n#EXTINF:-1,新闻 直播\nhttp://cdn/a.m3u8?x=1&y=2\n"
              "#EXTINF:-1,http://cdn/b.mp4\nhttp://cdn/b.mp4\n");
    EXPECT_EQ(CapturesJsonArray(records),
              "[\n  {\n    \"number\": 1,\n    \"url\": \"http://cdn/a.m3u8?x=1&y=2\",\n"
              "    \"title\": \"新闻\\n直播\",\n    \"from\": \"10.0.0.7\"\n  },\n  {\n"
              "    \"number\": 2,\n    \"url\": \"http://cdn/b.mp4\",\n"
              "    \"sent\": \"http://127.0.0.1/b.mp4\"\n  }\n]");
    // A row of no address stays in the list but gives the playlist no line.
    std::vector<CaptureRecord> withEmpty = records;
    CaptureRecord empty;
    empty.number = 3;
    empty.title = "空";
    withEmpty.insert(withEmpty.begin() + 1, empty);
    EXPECT_EQ(CapturesM3u(withEmpty), CapturesM3u(records));
}

// What apps send beside the address (a subtitle, a real address inside a
// wrapped one, the next episode) is kept, shown, and exported.
TEST_F(CaptureHistoryTest, SubtitlesRealAddressesAndNextItemsAreKept) {
    const std::string wrapped =
        "http://127.0.0.1:7000/proxy?src=aHR0cDovLzEyNy4wLjAuMTo4MDAwL3gubTN1OA==";
    {
        SniffRun first(Path());
        CapturedCast cast = Cast(wrapped);
        cast.metadata =
            "<DIDL-Lite xmlns:sec=\"http://www.sec.co.kr/\"><item><dc:title>第1集</dc:title>"
            "<sec:CaptionInfoEx sec:type=\"srt\">http://127.0.0.1:7000/sub.srt"
            "</sec:CaptionInfoEx></item></DIDL-Lite>";
        ASSERT_TRUE(first.list.OnMediaCaptured(cast));
        CapturedCast next = Cast("http://cdn/ep2.m3u8", "第2集");
        next.next = true;
        ASSERT_TRUE(first.list.OnMediaCaptured(next));
        first.view.RunPosted();
    }
    SniffRun second(Path());
    ASSERT_EQ(second.list.Rows().size(), 2u);
    const CaptureRecord& first = second.list.Rows()[0];
    // Loopback addresses from the phone are the phone's.
    EXPECT_EQ(first.url, "http://10.0.0.7:7000/proxy?src=aHR0cDovLzEyNy4wLjAuMTo4MDAwL3gubTN1OA==");
    EXPECT_EQ(first.innerUrl, "http://10.0.0.7:8000/x.m3u8");
    EXPECT_EQ(first.subtitle, "http://10.0.0.7:7000/sub.srt");
    EXPECT_FALSE(first.next);
    EXPECT_TRUE(second.list.Rows()[1].next);
    EXPECT_EQ(second.list.Rows()[1].title, "第2集");
    const std::string json = CapturesJsonArray(second.list.Rows());
    for (const char* member : {"\"inner\": \"http://10.0.0.7:8000/x.m3u8\"",
                               "\"subtitle\": \"http://10.0.0.7:7000/sub.srt\"", "\"next\": true"})
        EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
}

// A history written by an earlier version (no original_host column) is
// read as it was and stored into from now on.
TEST_F(CaptureHistoryTest, AHistoryOfAnEarlierVersionIsKept) {
    fs::create_directories(folder_);
    {
        SqliteDatabase old;
        ASSERT_TRUE(old.Open(Path(), 0));
        ASSERT_TRUE(old.Execute(
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE captures(number INTEGER PRIMARY KEY, url TEXT NOT NULL,"
            " original TEXT NOT NULL, title TEXT NOT NULL, class TEXT NOT NULL, type TEXT NOT NULL,"
            " source TEXT NOT NULL, user_agent TEXT NOT NULL, time INTEGER NOT NULL);"
            "INSERT INTO captures VALUES(7, 'http://10.0.0.7:9000/a.m3u8',"
            " 'http://127.0.0.1:9000/a.m3u8', 'Old', '', '', '10.0.0.7', 'UA', 1700000000000);"));
    }
    SniffRun run(Path());
    ASSERT_TRUE(run.history.IsOpen()) << run.history.Problem();
    ASSERT_EQ(run.list.Rows().size(), 1u);
    EXPECT_EQ(run.list.Rows()[0].original, "http://127.0.0.1:9000/a.m3u8");
    EXPECT_EQ(run.list.Rows()[0].title, "Old");
    ASSERT_TRUE(run.list.OnMediaCaptured(Cast("http://127.0.0.1:9000/b.m3u8")));
    const std::vector<CaptureRecord> kept = run.history.Load(10);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].number, 8);
    EXPECT_EQ(kept[1].url, "http://10.0.0.7:9000/b.m3u8");
    EXPECT_EQ(kept[1].original, "http://127.0.0.1:9000/b.m3u8");
}

// Bytes that are no UTF-8 (a User-Agent of raw bytes, a title whose entity
// names a surrogate) are stored replaced, and no export throws, not even of
// rows an earlier version stored as they came.
TEST_F(CaptureHistoryTest, HostileTextIsStoredAsValidUtf8AndEveryExportSucceeds) {
    SniffRun run(Path());
    CapturedCast cast = Cast("http://cdn/\xC3(.m3u8", "&#xD800;");
    cast.userAgent = "bad\xff\xfe\xc3(ua";
    ASSERT_TRUE(run.list.OnMediaCaptured(cast));
    const std::vector<CaptureRecord> kept = run.history.Load(10);
    ASSERT_EQ(kept.size(), 1u);
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(kept[0].userAgent, "bad" + replacement + replacement + replacement + "(ua");
    EXPECT_EQ(kept[0].title, replacement + replacement + replacement);
    EXPECT_EQ(kept[0].url, "http://cdn/" + replacement + "(.m3u8");

    CaptureRecord older = kept[0];
    older.title = "\xED\xA0\x80";
    older.userAgent = "bad\xff\xfe";
    std::string json;
    ASSERT_NO_THROW(json = CapturesJsonArray({kept[0], older}));
    EXPECT_NE(json.find("\"userAgent\": \"bad\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos)
        << json;
    EXPECT_NO_THROW(CaptureJson(older));
}

}  // namespace
}  // namespace vantrel
