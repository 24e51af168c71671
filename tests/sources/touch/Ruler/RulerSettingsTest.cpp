// The ruler's settings page: units and snapping, rows that follow the switch, picker types.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "app/Settings/PickerView.h"
#include "app/TallyrigAppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "touch/Ruler/RulerSettingsView.h"

namespace {

// Fixture that launches the app headless in a temporary home, mounts a RulerSettingsView in the
// key window and keeps the object of every open-unit-picker notification in picks, so each test
// can check which picker a tap would open.
class RulerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        // launch fills error on failure, and the ASSERT stops SetUp there, so no test body runs
        // against a null session.
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        page = make<RulerSettingsView>(Rect(0, 0, 375, 667));
        Window* window = Application::shared().keyWindow();
        window->addSubview(page);
        // The run loop turn and the layout pass give the table its cells before any test reads a
        // detail label.
        RunLoop::main().runFor(0.1);
        window->layoutIfNeeded();
        // The token is kept for the fixture's lifetime; each posting appends one entry, so
        // picks.size() counts the pickers opened.
        opened = NotificationCenter::defaultCenter().addObserver(kNotifyOpenUnitPicker,
                                                                 [this](const Notification& n) { picks.push_back(n.object); });
    }
    void TearDown() override {
        // The page is released before the session that hosts it, and resetGlobals runs last.
        page.reset();
        session.reset();
        resetGlobals();
    }
    // Lays out the table and the cell first so the label holds current text; a missing cell or
    // label yields an empty string instead of a null dereference.
    std::string detail(int section, int row) {
        page->settingsTable()->layoutIfNeeded();
        TableViewCell* c = page->settingsTable()->cellForRowAtIndexPath(IndexPath(section, row));
        if (c) c->layoutIfNeeded();
        return c && c->detailTextLabel() ? c->detailTextLabel()->text() : "";
    }
    // Calls the view's row-selection handler directly with its own table, standing in for a tap.
    void select(int section, int row) { page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(section, row)); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::shared_ptr<RulerSettingsView> page;
    std::vector<Value> picks;
    ObserverToken opened;
};

TEST_F(RulerSettings, UnitsAndTheSnappingRowsThatFollowTheSwitch) {
    EXPECT_EQ(page->settingsTable()->numberOfSections(), 2);
    EXPECT_EQ(detail(0, 0), "Centimeter");
    EXPECT_EQ(detail(0, 1), "Inch");
    // With snapping off, section 1 holds only the switch row.
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 1);
    // Row 1 of section 0 posts one notification whose object carries the picker type and title.
    select(0, 1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["pickerType"].intValue(), PickerTypeRulerSecondaryUnit);
    EXPECT_EQ(picks[0]["title"].stringValue(), "Secondary Unit");

    UICustomSwitch* sw = page->switchAt(1, 0);
    ASSERT_NE(sw, nullptr);
    sw->setOn(true);
    // The test sends ValueChanged itself after setOn; that action writes the snap setting and
    // grows section 1 to three rows: switch, snap unit, snap step.
    sw->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_TRUE(gSettings[kSettingRulerSnapEnable].boolValue());
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(detail(1, 1), "Centimeter");
    EXPECT_EQ(detail(1, 2), "0.1 cm");

    // Pixels: the pixel steps and picker 12; picas: 13.
    gSettings.set(kSettingRulerUnitToSnap, Value(2));
    gSettings.set(kSettingRulerPixelSnap, Value(1));
    // Posting the close notification makes the page reread settings: unit 2 with pixel row 1 shows
    // Pixel and the second pixel title.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(detail(1, 1), "Pixel");
    EXPECT_EQ(detail(1, 2), "20 pixels");
    // The picker row 2 opens follows the snap unit: pixel here, pica below.
    select(1, 2);
    EXPECT_EQ(picks.back()["pickerType"].intValue(), PickerTypeRulerPixelSnap);
    EXPECT_EQ(picks.back()["title"].stringValue(), "Snap Sensitivity");
    gSettings.set(kSettingRulerUnitToSnap, Value(3));
    gSettings.set(kSettingRulerPicaSnap, Value(2));
    // refreshData rereads the settings without a notification.
    page->refreshData();
    EXPECT_EQ(detail(1, 2), "10 picas");
    select(1, 2);
    EXPECT_EQ(picks.back()["pickerType"].intValue(), PickerTypeRulerPicaSnap);
    select(1, 1);
    EXPECT_EQ(picks.back()["pickerType"].intValue(), PickerTypeRulerUnitToSnap);
    EXPECT_EQ(picks.back()["title"].stringValue(), "Snap Unit");

    // Values the pickers never write read as the first.
    gSettings.set(kSettingRulerUnitToSnap, Value(9));
    gSettings.set(kSettingRulerCentimeterSnap, Value(5));
    // Unit 9 falls back to Centimeter, and centimeter row 5 to the first step title.
    page->refreshData();
    EXPECT_EQ(detail(1, 1), "Centimeter");
    EXPECT_EQ(detail(1, 2), "0.1 cm");

    sw = page->switchAt(1, 0);
    ASSERT_NE(sw, nullptr);
    sw->setOn(false);
    sw->sendActionsForControlEvents(ControlEvent::ValueChanged);
    // Turning the switch off collapses section 1 back to the switch row alone.
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 1);
    // Tapping the switch's own row opens nothing.
    const size_t before = picks.size();
    // Row 0 holds the switch; selecting it posts nothing.
    select(1, 0);
    EXPECT_EQ(picks.size(), before);
}

}  // namespace
