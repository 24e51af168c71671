// The metronome's settings page: the flash switch and the rows that follow it, the picker
// requests, the sound names as the rows show them.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "app/Settings/PickerView.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "rhythm/Metronome/MetronomeSettingsView.h"
#include "support/TestSupport.h"

namespace {

// Fixture that launches the app headless in a temporary home, builds the metronome settings page
// at 375 by 667, and hangs it in the key window. It then counts each open-picker and flash-state
// post the page makes.
class MetronomeSettings : public ::testing::Test {
protected:
    // The page is added to the window and the run loop is pumped before any observer is
    // registered, so posts made while the page starts up are not counted and both counters begin
    // at zero for each test.
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        // The registry hands back a generic page; the cast yields null if it built some other
        // type, which the next assertion reports instead of crashing later.
        page = std::dynamic_pointer_cast<MetronomeSettingsView>(makeSettingsPage("MetronomeSettingsView", Rect(0, 0, 375, 667)));
        ASSERT_NE(page, nullptr);
        Window* window = Application::shared().keyWindow();
        window->addSubview(page);
        RunLoop::main().runFor(0.1);
        window->layoutIfNeeded();
        // Each open-picker post's object is kept whole, so the tests can read its "pickerType" and
        // "title" entries afterwards.
        opened = NotificationCenter::defaultCenter().addObserver(kNotifyOpenUnitPicker,
                                                                 [this](const Notification& n) { picks.push_back(n.object); });
        flashState = NotificationCenter::defaultCenter().addObserver(kNotifyUpdateFlashState,
                                                                     [this](const Notification&) { ++flashPosts; });
    }
    // The page is released before the session that hosts it, and globals are reset last so the
    // next test starts from the default settings.
    void TearDown() override {
        page.reset();
        session.reset();
        resetGlobals();
    }
    // The table is laid out before the lookup so rows added or removed by a reload are current; a
    // row that no longer exists yields null.
    TableViewCell* cell(int section, int row) {
        page->settingsTable()->layoutIfNeeded();
        TableViewCell* c = page->settingsTable()->cellForRowAtIndexPath(IndexPath(section, row));
        if (c) c->layoutIfNeeded();
        return c;
    }
    // A missing cell or label gives an empty string, so a row that has vanished compares as ""
    // instead of crashing.
    std::string detail(int section, int row) {
        TableViewCell* c = cell(section, row);
        return c && c->detailTextLabel() ? c->detailTextLabel()->text() : "";
    }
    std::string title(int section, int row) {
        TableViewCell* c = cell(section, row);
        return c && c->textLabel() ? c->textLabel()->text() : "";
    }
    // Calls the page's table delegate directly, skipping touch handling.
    void select(int section, int row) { page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(section, row)); }
    // The switch at section 0, row 0 is the flash switch; after setOn the value-changed event is
    // sent by hand so the page's action runs as it would for a tap.
    void flip(bool on) {
        UICustomSwitch* sw = page->switchAt(0, 0);
        ASSERT_NE(sw, nullptr);
        sw->setOn(on);
        sw->sendActionsForControlEvents(ControlEvent::ValueChanged);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::shared_ptr<MetronomeSettingsView> page;
    std::vector<Value> picks;
    int flashPosts = 0;
    ObserverToken opened, flashState;
};

// With default settings, section 0 holds the switch and the flash-type row, and section 1 holds
// the three beat-sound rows with their stored sounds.
TEST_F(MetronomeSettings, RowsShowTheStoredChoices) {
    TableView& table = *page->settingsTable();
    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);
    EXPECT_EQ(title(0, 0), "Enable");
    EXPECT_EQ(title(0, 1), "Flash on");
    EXPECT_EQ(detail(0, 1), "First Beat");
    EXPECT_EQ(title(1, 0), "First Beat");
    EXPECT_EQ(detail(1, 0), "Wood 6");
    EXPECT_EQ(detail(1, 1), "Wood 5");
    EXPECT_EQ(detail(1, 2), "Wood 5");
    // What the pickers write shows when they close.
    gSettings.set(kSettingMetronomeFlashType, Value(0));
    gSettings.set(kSettingMetronomeSoundMainBeat, Value("No sound"));
    gSettings.set(kSettingMetronomeSoundSubBeat, Value("cowbell 2.mp3"));
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(detail(0, 1), "Every Beat");
    EXPECT_EQ(detail(1, 1), "No Sound");
    EXPECT_EQ(detail(1, 2), "Cowbell 2");
}

TEST_F(MetronomeSettings, TheSwitchTakesTheFlashTypeRowWithIt) {
    // Turning the switch off stores false, takes section 0 from 2 rows to 1, and posts the
    // flash-state notification once.
    flip(false);
    EXPECT_FALSE(gSettings[kSettingMetronomeFlashEnable].boolValue());
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(flashPosts, 1);
    // Turning it back on restores the row with the value it had before, and makes a second post.
    flip(true);
    EXPECT_TRUE(gSettings[kSettingMetronomeFlashEnable].boolValue());
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(detail(0, 1), "First Beat");
    EXPECT_EQ(flashPosts, 2);
    // Tapping the switch's row itself opens nothing.
    select(0, 0);
    EXPECT_TRUE(picks.empty());
}

TEST_F(MetronomeSettings, ChoicesOpenTheirPickers) {
    // Each case gives a row, the picker type it must request and the title it must send; the flash
    // row's picker title "Flash Type" differs from the row's own title "Flash on".
    struct Case { int section, row, type; const char* title; };
    for (const Case& c : {Case{0, 1, PickerTypeMetronomeFlashType, "Flash Type"}, Case{1, 0, PickerTypeMetronomeSoundFirstBeat, "First Beat"},
                          Case{1, 1, PickerTypeMetronomeSoundMainBeat, "Main Beat"}, Case{1, 2, PickerTypeMetronomeSoundSubBeat, "Subdivision"}}) {
        select(c.section, c.row);
        ASSERT_FALSE(picks.empty());
        EXPECT_EQ(picks.back()["pickerType"].intValue(), c.type);
        EXPECT_EQ(picks.back()["title"].stringValue(), c.title);
    }
    // Four selects must give exactly four posts, one for each, with no extras.
    EXPECT_EQ(picks.size(), 4u);
}

}  // namespace
