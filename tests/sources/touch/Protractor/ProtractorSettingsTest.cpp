// The protractor's settings page: unit rows, the snapping rows that follow the switch, the
// picker types they open, and stored values the pickers never write.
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
#include "touch/Protractor/ProtractorSettingsView.h"

namespace {

// Fixture that launches the app headless in a temporary home and puts a ProtractorSettingsView
// into the key window. Each open-unit-picker notification is recorded in picks, so a test can
// check what a row selection asked for.
class ProtractorSettings : public ::testing::Test {
protected:
    // The order matters: the session has to be launched before keyWindow is read. If the launch
    // fails, ASSERT_TRUE returns from SetUp before the page exists, and the test body does not
    // run.
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        page = make<ProtractorSettingsView>(Rect(0, 0, 375, 667));
        Window* window = Application::shared().keyWindow();
        window->addSubview(page);
        // Gives the run loop a tenth of a second for pending work before the window is laid out
        // and any cell is read.
        RunLoop::main().runFor(0.1);
        window->layoutIfNeeded();
        // The observer appends each notification's object in the order it is posted. The token is
        // kept in a member for the fixture's lifetime.
        opened = NotificationCenter::defaultCenter().addObserver(kNotifyOpenUnitPicker,
                                                                 [this](const Notification& n) { picks.push_back(n.object); });
    }
    // The page goes before the session, and the globals are reset last, so settings one test
    // writes do not reach the next.
    void TearDown() override {
        page.reset();
        session.reset();
        resetGlobals();
    }
    // The table and then the cell are laid out before reading, so the labels show the latest data.
    // A missing cell or label gives "". Passing false reads the row's title instead of its detail
    // text.
    std::string text(int section, int row, bool detailText = true) {
        page->settingsTable()->layoutIfNeeded();
        TableViewCell* c = page->settingsTable()->cellForRowAtIndexPath(IndexPath(section, row));
        if (c) c->layoutIfNeeded();
        Label* l = c ? (detailText ? c->detailTextLabel() : c->textLabel()) : nullptr;
        return l ? l->text() : "";
    }
    // Calls the selection delegate method directly, as a tap on that row would.
    void select(int section, int row) { page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(section, row)); }
    // setOn alone is not enough: the ValueChanged event is sent as well. The failed ASSERT_NE
    // returns only from this helper.
    void toggle(bool on) {
        UICustomSwitch* sw = page->switchAt(1, 0);
        ASSERT_NE(sw, nullptr);
        sw->setOn(on);
        sw->sendActionsForControlEvents(ControlEvent::ValueChanged);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::shared_ptr<ProtractorSettingsView> page;
    std::vector<Value> picks;
    ObserverToken opened;
};

// Section 1 starts with only the switch row. Turning the switch on adds "Unit to Snap" and
// "Sensitivity", and turning it off removes them.
TEST_F(ProtractorSettings, UnitsAndTheSnappingRowsThatFollowTheSwitch) {
    EXPECT_EQ(page->settingsTable()->numberOfSections(), 2);
    EXPECT_EQ(text(0, 0, false), "Primary Unit");
    EXPECT_EQ(text(0, 0), "Degree");
    EXPECT_EQ(text(0, 1), "Radian");
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 1);
    select(0, 0);
    select(0, 1);
    // One notification per selected unit row, carrying its picker type and title.
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0]["pickerType"].intValue(), PickerTypeProtractorPrimaryUnit);
    EXPECT_EQ(picks[0]["title"].stringValue(), "Primary Unit");
    EXPECT_EQ(picks[1]["pickerType"].intValue(), PickerTypeProtractorSecondaryUnit);

    toggle(true);
    EXPECT_TRUE(gSettings[kSettingProtractorSnapEnable].boolValue());
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(text(1, 1, false), "Unit to Snap");
    EXPECT_EQ(text(1, 1), "Degree");
    EXPECT_EQ(text(1, 2, false), "Sensitivity");
    EXPECT_EQ(text(1, 2), "1");
    select(1, 1);
    EXPECT_EQ(picks.back()["pickerType"].intValue(), PickerTypeProtractorUnitToSnap);
    EXPECT_EQ(picks.back()["title"].stringValue(), "Snap Unit");

    // Per snap unit: the step labels and the picker of the "Sensitivity" row.
    const struct { int unit; const char* rowKey; int row; const char* name; const char* step; int picker; } cases[] = {
        {0, kSettingProtractorDegreeSnap, 2, "Degree", "10", PickerTypeProtractorDegreeSnap},
        {1, kSettingProtractorRadianSnap, 1, "Radian", "0.05", PickerTypeProtractorRadianSnap},
        {2, kSettingProtractorGradianSnap, 1, "Gradian", "5", PickerTypeProtractorGradianSnap},
        {4, kSettingProtractorRevolutionSnap, 2, "Revolution", "1/12", PickerTypeProtractorRevolutionSnap},
    };
    // Each case stores a snap unit and that unit's row, as a picker would, then posts the close
    // notification so the page rereads them. For example, unit 4 with row 2 reads "Revolution"
    // with step "1/12".
    for (const auto& c : cases) {
        gSettings.set(kSettingProtractorUnitToSnap, Value(c.unit));
        gSettings.set(c.rowKey, Value(c.row));
        NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);  // the picker has written them
        EXPECT_EQ(text(1, 1), c.name);
        EXPECT_EQ(text(1, 2), c.step);
        select(1, 2);
        EXPECT_EQ(picks.back()["pickerType"].intValue(), c.picker);
        EXPECT_EQ(picks.back()["title"].stringValue(), "Snap Sensitivity");
    }

    toggle(false);
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(1), 1);
    const size_t before = picks.size();
    // Only the switch row remains, and selecting it posts nothing, so the count of picks stays as
    // it was.
    select(1, 0);  // the switch's own row opens nothing
    EXPECT_EQ(picks.size(), before);
}

// With the revolution row key removed, the step reads "1/36". Here refreshData is called directly,
// since no close notification is posted.
TEST_F(ProtractorSettings, RevolutionWithoutAStoredRowAndUnknownCodes) {
    gSettings.set(kSettingProtractorSnapEnable, Value(true));
    gSettings.set(kSettingProtractorUnitToSnap, Value(4));
    gSettings.remove(kSettingProtractorRevolutionSnap);
    page->refreshData();
    EXPECT_EQ(text(1, 2), "1/36");
    // Codes the pickers never write read as the keys' defaults; a row past the table as the first.
    gSettings.set(kSettingProtractorPrimaryUnit, Value(3));
    gSettings.set(kSettingProtractorSecondaryUnit, Value(12));
    gSettings.set(kSettingProtractorUnitToSnap, Value(7));
    gSettings.set(kSettingProtractorDegreeSnap, Value(9));
    page->refreshData();
    EXPECT_EQ(text(0, 0), "Degree");
    EXPECT_EQ(text(0, 1), "Radian");
    EXPECT_EQ(text(1, 1), "Degree");
    EXPECT_EQ(text(1, 2), "1");
    // Code 3 has no name of its own, yet the stored primary unit 3 above still shows "Degree".
    EXPECT_EQ(ProtractorSettingsView::unitName(3), "");
}

}  // namespace
