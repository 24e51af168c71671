// Settings pages declared as row tables: what each kind of row shows and does, and how the
// built pages lay their rows out, headless in the launched program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/SettingsRows.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tilt/PlumbBob/PlumbBobSettingsView.h"
#include "tilt/Seismometer/SeismometerSettingsView.h"
#include "tilt/SpiritLevel/SpiritLevelSettingsView.h"
#include "tilt/SurfaceLevel/SurfaceLevelSettingsView.h"

namespace {

// Settings keys used only by the sample page; SetUp seeds each of them after launch.
const char* kTestUnit = "kTestRowsUnit";
const char* kTestAlert = "kTestRowsAlert";
const char* kTestLevel = "kTestRowsLevel";

// A page with one row of each kind; the sound row shows only while the alert is on.
class SamplePage : public SettingsRowsView {
public:
    // Count the toggle and button callbacks, so the test can check that each fired once.
    int toggles = 0;
    int buttons = 0;
    // Records each value the slider writes through its row.
    std::vector<float> slides;

protected:
    // Rebuilt on every call from the current settings, so the alert section has one row while the
    // alert is off and two once it is on and the page is refreshed.
    std::vector<SettingsSection> sections() override {
        static const char* units[] = {"Degree", "Gradian"};
        std::vector<SettingsRow> alert = {SettingsRow::toggle("Enable", kTestAlert, [this](bool) { ++toggles; })};
        if (gSettings[kTestAlert].boolValue())
            alert.push_back(SettingsRow::picker("Sound", 29, "Alert Sound", [] { return settingsSoundTitle("sound 4.mp3"); }));
        return {
            {"Unit Display", {SettingsRow::picker("Unit", 7, "Unit", [] { return units[gSettings[kTestUnit].intValue() == 1 ? 1 : 0]; })}},
            {"Update Frequency",
             {SettingsRow::labelledSlider(2, 10, [] { return 1 / gSettings[kTestLevel].floatValue(); },
                                          [this](float v) {
                                              slides.push_back(v);
                                              // Stores 1/v, so a slider value of 3.7 stores about
                                              // 0.2703.
                                              gSettings.set(kTestLevel, Value(1 / v));
                                          },
                                          [](float v) { return stringWithFormat("%.f Hz", v); })}},
            {"Alert", alert},
            {"Calibration", {SettingsRow::button("Reset to Default", [this] { ++buttons; })}, "A hint under the button."},
        };
    }
};

class SettingsRows : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        // Launches the whole program headless. On failure the assertion prints the error the
        // launch returned.
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        // The values are seeded after the launch, so the page opens on Degree, with the alert off
        // and 10 Hz.
        gSettings.set(kTestUnit, Value(0));
        gSettings.set(kTestAlert, Value(false));
        gSettings.set(kTestLevel, Value(0.1f));
    }
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> page) {
        Window* window = Application::shared().keyWindow();
        // The page goes into the key window, and a tenth of a second of run loop lets queued work
        // settle before layout.
        window->addSubview(page);
        RunLoop::main().runFor(0.1);
        window->layoutIfNeeded();
        return page;
    }
    TableViewCell* cell(SettingsRowsView& page, int section, int row) {
        // The table is laid out first so the cell exists; the cell is then laid out so its label
        // frames are current. The result may be null.
        page.settingsTable()->layoutIfNeeded();
        TableViewCell* c = page.settingsTable()->cellForRowAtIndexPath(IndexPath(section, row));
        if (c) c->layoutIfNeeded();
        return c;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(SettingsRows, EachKindShowsItsValueAndWritesItsKey) {
    auto page = show(make<SamplePage>(Rect(0, 0, 375, 667)));
    // Four sections: unit, frequency, alert and calibration.
    EXPECT_EQ(page->settingsTable()->numberOfSections(), 4);
    EXPECT_EQ(cell(*page, 0, 0)->detailTextLabel()->text(), "Degree");
    EXPECT_EQ(cell(*page, 1, 0)->textLabel()->text(), "10 Hz");
    // The slider's label carries the tag that its row kind sets.
    EXPECT_EQ(cell(*page, 1, 0)->textLabel()->tag(), 1234);

    // A tap on a picker row asks the settings screen for that list.
    std::vector<Value> opened;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(kNotifyOpenUnitPicker,
                                                                          [&](const Notification& n) { opened.push_back(n.object); });
    // Selecting the unit picker row posts the open notification with the row's picker type and
    // title.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(0, 0));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["pickerType"].intValue(), 7);
    EXPECT_EQ(opened[0]["title"].stringValue(), "Unit");

    // The slider writes through its row and its label follows.
    UICustomSlider* slider = page->sliderAt(1, 0);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->hidesIcons());
    // The test sends the value-changed event itself after setValue, which is what runs the row's
    // write.
    slider->setValue(3.7f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_NEAR(gSettings[kTestLevel].floatValue(), 1 / 3.7f, 1e-6);
    // The label now shows the 3.7 written by the slider, rounded to "4 Hz".
    EXPECT_EQ(cell(*page, 1, 0)->textLabel()->text(), "4 Hz");

    // The switch writes its key, then the page's own step runs; the dependent row appears.
    UICustomSwitch* sw = page->switchAt(2, 0);
    ASSERT_NE(sw, nullptr);
    EXPECT_FALSE(sw->isOn());
    // The sound row only appears after refreshData rebuilds the sections from the changed setting.
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(2), 1);
    sw->setOn(true);
    sw->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_TRUE(gSettings[kTestAlert].boolValue());
    EXPECT_EQ(page->toggles, 1);
    page->refreshData();
    EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(2), 2);
    // The detail text "Sound 4" comes from the title function shown on the sample page.
    EXPECT_EQ(cell(*page, 2, 1)->detailTextLabel()->text(), "Sound 4");

    // Selecting a button row runs its action once.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(3, 0));
    EXPECT_EQ(page->buttons, 1);
}

// A value chosen on the picker comes back whole, however long it is next to the old one.
TEST_F(SettingsRows, AChosenValueIsShownWhole) {
    auto page = show(make<SamplePage>(Rect(0, 0, 375, 667)));
    TableViewCell* before = cell(*page, 0, 0);
    ASSERT_NE(before, nullptr);
    const double degreeWidth = before->detailTextLabel()->frame().width();
    gSettings.set(kTestUnit, Value(1));
    // The close notification makes the page reread the unit, which turns Degree into Gradian.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    Application::shared().keyWindow()->layoutIfNeeded();
    TableViewCell* after = cell(*page, 0, 0);
    ASSERT_NE(after, nullptr);
    const Label* detail = after->detailTextLabel();
    EXPECT_EQ(detail->text(), "Gradian");
    // The 0.5 margin allows for rounding of the label frame against the measured advance of
    // "Gradian".
    EXPECT_GE(detail->frame().width() + 0.5, detail->font().advance("Gradian"));
    // The label must have grown past the narrower Degree width it had before.
    EXPECT_GT(detail->frame().width(), degreeWidth);
}

// Every built page's slider sits in the middle of its row, clear of the row's edges.
struct SliderPage {
    const char* name;
    std::function<std::shared_ptr<SettingsRowsView>(const Rect&)> make;
    IndexPath row;
};
// Failure output names the page instead of printing the struct's bytes.
void PrintTo(const SliderPage& p, std::ostream* os) { *os << p.name; }

class SliderRows : public SettingsRows, public ::testing::WithParamInterface<SliderPage> {};

TEST_P(SliderRows, SitInTheMiddleOfTheirCell) {
    const SliderPage& p = GetParam();
    auto page = show(p.make(Rect(0, 0, 375, 667)));
    TableViewCell* c = cell(*page, p.row.section, p.row.row);
    ASSERT_NE(c, nullptr);
    UICustomSlider* slider = page->sliderAt(p.row.section, p.row.row);
    ASSERT_NE(slider, nullptr);
    // Both frames are converted to window coordinates, so the slider and the cell are compared on
    // the same axes.
    const Rect cellFrame = c->convertRect(c->bounds(), nullptr);
    const Rect sliderFrame = slider->convertRect(slider->bounds(), nullptr);
    // The slider must be centred within one point of the cell's middle and stay inside the cell's
    // edges.
    EXPECT_NEAR(sliderFrame.midX(), cellFrame.midX(), 1.0);
    EXPECT_GE(sliderFrame.minX(), cellFrame.minX());
    EXPECT_LE(sliderFrame.maxX(), cellFrame.maxX());
}

template <class T>
std::shared_ptr<SettingsRowsView> makePage(const Rect& frame) {
    // Converts make<T>'s shared_ptr<T> to the base pointer that the std::function in SliderPage
    // returns.
    return make<T>(frame);
}

// All four pages put their slider at section 1, row 0, and each test is named after its page.
INSTANTIATE_TEST_SUITE_P(Pages, SliderRows,
                         ::testing::Values(SliderPage{"SpiritLevel", makePage<SpiritLevelSettingsView>, IndexPath(1, 0)},
                                           SliderPage{"SurfaceLevel", makePage<SurfaceLevelSettingsView>, IndexPath(1, 0)},
                                           SliderPage{"PlumbBob", makePage<PlumbBobSettingsView>, IndexPath(1, 0)},
                                           SliderPage{"Seismometer", makePage<SeismometerSettingsView>, IndexPath(1, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
