#include <gtest/gtest.h>

#include "app/window/device_combo.h"
#include "fake_view.h"
#include "session/messages.h"

namespace vantrel {
namespace {

// The receive thread's notifications against a list that "N" may empty at
// any moment; FakeView runs posted tasks only when the test says so, as the
// window's event loop would later.
class DeviceComboTest : public ::testing::Test {
protected:
    int Append(const std::string& uuid, const std::string& name,
               const std::string& baseUrl = "http://x") {
        DeviceRecord record;
        record.uuid = uuid;
        record.friendlyName = name;
        record.baseUrl = baseUrl;
        return devices_.Add(record);
    }
    // What the "N" button does: empty the box, then the list.
    void PressN() {
        view_.ClearDeviceCombo();
        combo_.OnEmptied(devices_.ClearForNewSearch());
    }

    DeviceRegistry devices_;
    testing::FakeView view_;
    DeviceCombo combo_{devices_, view_};
};

TEST_F(DeviceComboTest, FirstDeviceIsSelectedAndLaterOnesPlacedByName) {
    Append("a", "客厅 \"TV\" \\");
    combo_.OnDeviceFound(1);
    Append("b", "");
    combo_.OnDeviceFound(2);
    EXPECT_TRUE(view_.Events().empty());  // nothing before the window's loop runs
    view_.RunPosted();
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"add-device 客厅 \"TV\" \\ 1 at 0",
                                                        "select 0", "add-device  2 at 0"}));
}

TEST_F(DeviceComboTest, NothingFromAnEmptiedListReappears) {
    Append("a", "Old TV");
    combo_.OnDeviceFound(1);  // read before "N", shown after it
    PressN();
    combo_.OnDeviceFound(1);  // read after "N": the record is gone
    Append("b", "New TV");
    combo_.OnDeviceFound(1);
    view_.RunPosted();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"clear-devices", "add-device New TV 1 at 0", "select 0"}));
}

TEST_F(DeviceComboTest, ARemovedDeviceLeavesAndMayComeBackUnderItsNumber) {
    Append("a", "TV");
    combo_.OnDeviceFound(1);
    Append("b", "Box");
    combo_.OnDeviceFound(2);
    devices_.Remove("a");
    combo_.OnDeviceRemoved(1);
    combo_.OnDeviceRemoved(1);  // told twice: removed once
    Append("a", "TV");          // back, under its old number
    combo_.OnDeviceFound(1);
    view_.RunPosted();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"add-device TV 1 at 0", "select 0", "add-device Box 2 at 0",
                                        "remove-device 1", "add-device TV 1 at 1"}));
}

TEST_F(DeviceComboTest, ARemovalFromAnEmptiedListIsIgnored) {
    Append("a", "TV");
    combo_.OnDeviceFound(1);
    view_.RunPosted();
    combo_.OnDeviceRemoved(1);  // read before "N", shown after it
    PressN();
    view_.RunPosted();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"add-device TV 1 at 0", "select 0", "clear-devices"}));
}

TEST_F(DeviceComboTest, ALateNotificationOfAReplacedRecordIsShownOnce) {
    PressN();
    // Record 1 was replaced by another device before its notification read
    // it; both notifications then name the same device.
    Append("b", "New TV");
    combo_.OnDeviceFound(1);
    combo_.OnDeviceFound(1);
    view_.RunPosted();
    EXPECT_EQ(view_.Events(),
              (std::vector<std::string>{"clear-devices", "add-device New TV 1 at 0", "select 0"}));
}

// Whatever order the renderers answer in, each stands in the same place;
// two of one name show their addresses while both are listed; this
// machine's own renderer is never offered.
TEST_F(DeviceComboTest, RenderersStandInListOrderWithAddressesForSharedNames) {
    const char* uuids[] = {"rygel", "gmr-b", "gmr-a"};
    const char* names[] = {"Rygel", "gmr-test", "gmr-test"};
    const char* bases[] = {"http://10.0.0.2:3000/", "http://10.0.0.3:49494/",
                           "http://10.0.0.2:49494/"};
    for (const std::vector<int>& arrival : {std::vector<int>{0, 1, 2}, {2, 1, 0}, {1, 2, 0}}) {
        PressN();
        for (const int i : arrival) combo_.OnDeviceFound(Append(uuids[i], names[i], bases[i]));
        view_.RunPosted();
        EXPECT_EQ(view_.DeviceTexts(),
                  (std::vector<std::string>{"gmr-test (10.0.0.2:49494)",
                                            "gmr-test (10.0.0.3:49494)", "Rygel"}));
    }
    const int gmrB = view_.deviceItems[1].first;
    devices_.Remove("gmr-b");
    combo_.OnDeviceRemoved(gmrB);
    view_.RunPosted();
    EXPECT_EQ(view_.DeviceTexts(), (std::vector<std::string>{"gmr-test", "Rygel"}));

    PressN();
    Append("tv", "TV");
    combo_.OnDeviceFound(1);
    Append(*ThisMachinesRendererUuids().begin(), "Quorlen");
    combo_.OnDeviceFound(2);
    view_.RunPosted();
    const std::vector<std::string> events = view_.Events();
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"clear-devices", "add-device TV 1 at 0", "select 0"}));
}

// The status line says a search runs, then what it found; a later change
// of the list updates the count, and a newer search speaks for itself.
TEST_F(DeviceComboTest, TheStatusLineFollowsTheSearch) {
    const std::string searching(messages::kSearching.chinese);
    const std::string none(messages::kNoneAnswered.chinese);
    combo_.OnSearchStarted();
    view_.RunDelayed();
    EXPECT_EQ(view_.Statuses(), (std::vector<std::string>{searching, none}));

    PressN();  // a new search
    Append("a", "TV");
    combo_.OnDeviceFound(1);
    view_.RunPosted();  // found while the search runs: the status still says so
    EXPECT_EQ(view_.Statuses().back(), searching);
    view_.RunDelayed();
    EXPECT_EQ(view_.Statuses().back(), "找到 1 个渲染器");
    Append("b", "Box");
    combo_.OnDeviceFound(2);
    view_.RunPosted();
    EXPECT_EQ(view_.Statuses().back(), "找到 2 个渲染器");

    PressN();
    PressN();
    view_.RunDelayed();  // the first of the two searches says nothing when it ends
    const std::vector<std::string> statuses = view_.Statuses();
    EXPECT_EQ(std::vector<std::string>(statuses.end() - 3, statuses.end()),
              (std::vector<std::string>{searching, searching, none}));
}

// Started without a network the status line says so, until a network comes
// up and is searched; a renderer added by hand is marked and chosen.
TEST_F(DeviceComboTest, NoNetworkYetAndRenderersAddedByHand) {
    combo_.OnNoNetwork();
    EXPECT_EQ(view_.Statuses().back(), messages::kNoNetwork.chinese);
    combo_.OnNetworkSearched();
    EXPECT_EQ(view_.Statuses().back(), messages::kSearching.chinese);

    Append("a", "Box");
    combo_.OnDeviceFound(1);
    DeviceRecord added;
    added.uuid = "guest";
    added.friendlyName = "Guest TV";
    added.addedByHand = true;
    combo_.OnDeviceFound(devices_.Add(added));
    view_.RunPosted();
    combo_.Choose("guest");
    EXPECT_EQ(view_.Events(), (std::vector<std::string>{"add-device Box 1 at 0", "select 0",
                                                        "add-device Guest TV（手动添加） 2 at 1",
                                                        "select-value 2"}));
}

}  // namespace
}  // namespace vantrel
