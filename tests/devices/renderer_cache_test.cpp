#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "devices/renderer_cache.h"
#include "platform/limits.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class RendererCacheTest : public ::testing::Test {
protected:
    RendererCacheTest()
        : directory_(fs::temp_directory_path() /
                     ("vantrel-cache-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(directory_);
        cache_.SetPath((directory_ / "vantrel" / "renderers").string());
    }
    ~RendererCacheTest() override { fs::remove_all(directory_); }

    std::string File() {
        std::ifstream in(directory_ / "vantrel" / "renderers");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Uuids() {
        std::vector<std::string> uuids;
        for (const RememberedRenderer& renderer : cache_.Load()) uuids.push_back(renderer.uuid);
        return uuids;
    }

    fs::path directory_;
    RendererCache cache_;
};

TEST_F(RendererCacheTest, RemembersTheMostRecentlyListedFirst) {
    EXPECT_TRUE(cache_.Load().empty());  // no file yet: nothing, no error
    cache_.Remember("tv", "http://10.0.0.2:49152/d.xml");
    cache_.Remember("box", "http://10.0.0.3:8080/desc.xml");
    cache_.Remember("tv", "http://10.0.0.2:49153/d.xml");  // moved, and listed again
    EXPECT_EQ(File(),
              "tv\thttp://10.0.0.2:49153/d.xml\t0\nbox\thttp://10.0.0.3:8080/desc.xml\t0\n");
    // Texts that would break a line are not written.
    cache_.Remember("evil\tuuid", "http://x/");
    cache_.Remember("evil", "http://x/\nnext\thttp://y/\t0");
    cache_.Remember("ftp", "ftp://x/");
    EXPECT_EQ(Uuids(), (std::vector<std::string>{"tv", "box"}));

    for (size_t i = 0; i < limits::kMaxRememberedRenderers + 5; ++i)
        cache_.Remember("r" + std::to_string(i), "http://10.0.1.1:1/" + std::to_string(i));
    const std::vector<std::string> uuids = Uuids();
    ASSERT_EQ(uuids.size(), limits::kMaxRememberedRenderers);
    EXPECT_EQ(uuids.front(), "r" + std::to_string(limits::kMaxRememberedRenderers + 4));
}

TEST_F(RendererCacheTest, ARendererThatKeepsMissingIsForgotten) {
    cache_.Remember("tv", "http://10.0.0.2/d.xml");
    cache_.Remember("box", "http://10.0.0.3/d.xml");
    for (int miss = 1; miss < RendererCache::kMaxMisses; ++miss) {
        cache_.Missed("tv");
        ASSERT_EQ(Uuids().size(), 2u) << miss;
    }
    cache_.Remember("tv", "http://10.0.0.2/d.xml");  // found again: the misses are forgotten
    for (int miss = 1; miss < RendererCache::kMaxMisses; ++miss) cache_.Missed("tv");
    EXPECT_EQ(Uuids().size(), 2u);
    cache_.Missed("tv");
    EXPECT_EQ(Uuids(), std::vector<std::string>{"box"});
}

// Hundreds of made-up renderers, listed once and silent since, neither push
// out the renderer the user pushed to nor stay after their first failure.
TEST_F(RendererCacheTest, TheChosenRendererOutlastsAFloodOfStrangers) {
    cache_.Chose("gmr-hx", "http://10.0.0.2/d.xml");
    cache_.Remember("gmr-hx", "http://10.0.0.2/d.xml");  // listed again: still chosen
    for (int i = 0; i < 300; ++i)
        cache_.Remember("fake-" + std::to_string(i), "http://10.9.0.1/" + std::to_string(i));
    std::vector<std::string> uuids = Uuids();
    ASSERT_EQ(uuids.size(), limits::kMaxRememberedRenderers);
    EXPECT_EQ(uuids.front(), "gmr-hx");
    EXPECT_EQ(uuids[1], "fake-299");
    EXPECT_TRUE(File().starts_with("gmr-hx\thttp://10.0.0.2/d.xml\t0\tchosen\n")) << File();

    // Strangers go at their first failure while they crowd the cache; the
    // few left then get the chances every entry of a home's cache gets.
    for (const std::string& uuid : uuids) cache_.Missed(uuid);
    uuids = Uuids();
    EXPECT_EQ(uuids.size(), RendererCache::kUncontestedEntries);
    EXPECT_EQ(uuids.front(), "gmr-hx");
    RendererCache reread;
    reread.SetPath((directory_ / "vantrel" / "renderers").string());
    ASSERT_FALSE(reread.Load().empty());
    EXPECT_TRUE(reread.Load()[0].chosen);
    EXPECT_EQ(reread.Load()[0].misses, 1);
}

// A renderer the user added by its address may be off for weeks: it stays,
// first, through any number of misses and a flood of strangers, until the
// user forgets it.
TEST_F(RendererCacheTest, ARendererAddedByHandStaysUntilForgotten) {
    cache_.Chose("tv", "http://10.0.0.2/d.xml");
    EXPECT_TRUE(cache_.AddByHand("guest-tv", "http://192.168.50.7:49152/d.xml"));
    EXPECT_FALSE(cache_.AddByHand("bad", "ftp://x/"));
    for (int miss = 0; miss < 2 * RendererCache::kMaxMisses; ++miss) cache_.Missed("guest-tv");
    for (size_t i = 0; i < limits::kMaxRememberedRenderers + 5; ++i)
        cache_.Remember("r" + std::to_string(i), "http://10.0.1.1:1/" + std::to_string(i));
    cache_.Remember("guest-tv", "http://192.168.50.7:49153/d.xml");  // heard by multicast too
    std::vector<RememberedRenderer> remembered = cache_.Load();
    ASSERT_GE(remembered.size(), 2u);
    EXPECT_EQ(remembered[0].uuid, "guest-tv");
    EXPECT_TRUE(remembered[0].added);
    EXPECT_EQ(remembered[1].uuid, "tv");

    RendererCache reread;  // the marks survive a restart
    reread.SetPath((directory_ / "vantrel" / "renderers").string());
    ASSERT_FALSE(reread.Load().empty());
    EXPECT_TRUE(reread.Load().front().added);
    EXPECT_NE(File().find("guest-tv\thttp://192.168.50.7:49153/d.xml\t0\tadded\n"),
              std::string::npos);

    EXPECT_TRUE(cache_.Forget("guest-tv"));
    EXPECT_FALSE(cache_.Forget("guest-tv"));
    EXPECT_EQ(File().find("guest-tv"), std::string::npos);
}

TEST_F(RendererCacheTest, ACorruptFileIsIgnoredAndWrittenAnew) {
    fs::create_directories(directory_ / "vantrel");
    std::ofstream(directory_ / "vantrel" / "renderers")
        << "garbage\n\ttab first\t0\ntv\thttp://10.0.0.2/d.xml\t0\nbox\thttp://b/\tlots\n"
        << std::string(5000, '\xff') << "\nold\thttp://10.0.0.4/d.xml\t1\n";
    EXPECT_EQ(Uuids(), (std::vector<std::string>{"tv", "old"}));
    cache_.Remember("new", "http://10.0.0.5/d.xml");
    EXPECT_EQ(File(),
              "new\thttp://10.0.0.5/d.xml\t0\ntv\thttp://10.0.0.2/d.xml\t0\n"
              "old\thttp://10.0.0.4/d.xml\t1\n");

    RendererCache nowhere;  // no path: remembers nothing, writes nothing
    nowhere.Remember("tv", "http://10.0.0.2/d.xml");
    EXPECT_TRUE(nowhere.Load().empty());
}

}  // namespace
}  // namespace vantrel
