// The settings screen in the launched program, driven as a person drives it: from an
// instrument's settings button to its page, the lists, the page stack, Back and Done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

#include "field/Compass/CompassSettingsView.h"
#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/UINavigationBar_CustomBackground.h"
#include "Common/Globals.h"
#include "Common/SettingsCellImages.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "Common/Utilities.h"
#include "app/Settings/AboutView.h"
#include "app/Settings/GeneralSettingsView.h"
#include "app/Settings/PickerView.h"
#include "app/Settings/SettingsPages.h"
#include "app/Settings/SettingsView.h"
#include "app/Settings/SettingsViewController.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "app/Settings/UIViewStackManager.h"
#include "app/SettingsPageRegistry.h"
#include "app/SettingsStore.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/Advertising.h"
#include "platform/services/Services.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace {

// True when any line Log::lines() holds contains the fragment anywhere in it. SetUp clears the
// log, so only lines written since this test began can match.
bool hasLine(const std::string& fragment) {
    const auto& lines = Log::lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// The sound events in the order logged, kept only to print in failure messages so a mismatch shows
// what did play or stop.
std::vector<std::string> soundEvents() {
    std::vector<std::string> out;
    for (const std::string& t : EventLog::shared().texts())
        if (t.rfind("sound play", 0) == 0 || t.rfind("sound stop", 0) == 0) out.push_back(t);
    return out;
}

// A substring match, so a fragment such as "sound play teslameter_alarm/Sound 2.mp3 1.00 loops -1"
// matches an event with more text around it, and a bare address matches any event that names it.
bool hasEvent(const std::string& fragment) {
    const auto texts = EventLog::shared().texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
}

// The three notifications a choice may post, in the order they arrive.
class NotificationRecorder {
public:
    // Each post of the three names appends that name and only then calls onPost. So onPost sees
    // the store exactly as it is when the notification is delivered, which is how the picker test
    // checks that a value is stored before anyone hears of it.
    NotificationRecorder() {
        for (const char* name : {kNotifyCloseUnitPicker, kUpdateAxisSetting, kNotifyUpdateSettingsChanged})
            mBag.observe(name, [this, name](const Notification&) {
                names.push_back(name);
                if (onPost) onPost(name);
            });
    }
    // Every notification heard, in arrival order, with repeats kept; an empty list means none of
    // the three was posted.
    std::vector<std::string> names;
    // Optional hook. When it is empty only `names` is updated.
    std::function<void(const std::string&)> onPost;

private:
    // Holds the three observations that feed `names` and `onPost`.
    ObserverBag mBag;
};

// Launching is left to start() rather than SetUp, so a test can choose the device and set services
// first, as the About-links test sets the desktop opener before it launches. Each test gets its
// own home directory, which SetUp hands to Paths before anything can read or write settings.
class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        Paths::setHome(home.path());
    }
    // The session is dropped before the globals are reset. The pending-sound test repeats the same
    // pair between its own cases.
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    // The default device is iphone6. The frames asserted in the bar and banner tests follow from
    // it: 375 points wide and 667 high, with a 44-point bar, so the pages get 667 − 44 = 623.
    void start(const std::string& device = "iphone6") {
        HostConfig config;
        config.headless = true;
        config.device = device;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        ASSERT_NE(app(), nullptr);
    }
    // The delegate as the app's own class, or null if it is another class.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Null while no settings screen is up. After Done has finished, the tests expect exactly this.
    SettingsViewController* screen() {
        return dynamic_cast<SettingsViewController*>(app()->settingsViewController().get());
    }
    // Null-safe: with no settings screen there is no stack either.
    UIViewStackManager* stack() { return screen() ? screen()->viewStack() : nullptr; }
    template <class T>
    T* head() { return stack() ? dynamic_cast<T*>(stack()->headView()) : nullptr; }
    // The instrument chosen on the menu, then its settings button.
    void openSettingsFrom(int tool) {
        app()->precreateTool(Value(tool));
        RunLoop::main().runFor(1.0);
        app()->switchToSettingsFromTool(app()->toolController(tool).get());
        RunLoop::main().runFor(0.6);
        ASSERT_NE(screen(), nullptr);
    }
    // Posts the same request a page row posts. The "List" title matters only to the bar; BarTitles
    // posts its own title and checks it.
    void openPicker(int type) {
        NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker, Value{{"pickerType", type}, {"title", "List"}});
        RunLoop::main().runFor(0.5);
    }
    // Calls the table delegate directly instead of tapping. The 0.15 s afterwards outlasts the
    // tenth of a second a sound choice waits, which
    // ChoicesRunAfterTheCurrentEventAndSoundsAfterATenthOfASecond measures, so the value is stored
    // and any preview has started.
    void choose(PickerView* picker, int row) {
        picker->didSelectRowAtIndexPath(*picker->settingsTable(), IndexPath(0, row));
        RunLoop::main().runFor(0.15);
    }
    // The settings file as stored on disk. A missing or unreadable file reads as an empty Value,
    // so a comparison against it simply fails.
    Value settingsOnDisk() { return PropertyList::read(settingsFilePath()).value_or(Value()); }

    // A fresh temporary directory for each test, so the settings file Done writes never carries
    // over between tests.
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// ---- Opening and the root list ----

TEST_F(SettingsScreenTest, OpensOnTheInstrumentsPageOverTheRootList) {
    start();
    openSettingsFrom(kToolCompass);
    // Two pages: the root list at the bottom and the compass page over it.
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_NE(dynamic_cast<SettingsView*>(stack()->pages()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CompassSettingsView*>(stack()->headView()), nullptr);
    EXPECT_EQ(screen()->titles(), (std::vector<std::string>{"Settings", "Compass"}));
    // The list holds each page's pop direction. It is 0 for the root, which is pushed without a
    // slide. It is 1 for the page, which PageStackPushAndPopDirections shows is what a push in
    // direction 2 leaves behind: a page that slides in from x = 300.
    EXPECT_EQ(stack()->transitionDirections(), (std::vector<int>{0, 1}));
    // At the origin, so the opening slide ended within the 0.6 s openSettingsFrom waits.
    EXPECT_EQ(stack()->headView()->frame().origin, Point(0, 0));
    // The Back button reads "  Settings ".
    auto* back = dynamic_cast<Button*>(screen()->navigationBar()->topItem()->leftBarButtonItem->customView.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), "  Settings ");
    // No banner: the bar sits at the top, the pages below it fill the screen.
    EXPECT_EQ(screen()->navigationBar()->frame().y(), 0);
    // 623 = 667 − 44: the stack fills everything below the bar.
    EXPECT_EQ(stack()->frame(), Rect(0, 44, 375, 667 - 44));

    // Back starts a slide. The page stays counted until the slide ends, but the title is removed
    // at once.
    screen()->onBack();
    EXPECT_EQ(stack()->count(), 2);  // the slide runs
    // This second Back is the one refused. The title list already dropped to one on the first Back
    // and must not drop again, or the bar would lose the root's item.
    screen()->onBack();              // refused during the slide: bar and titles stay in step
    EXPECT_EQ(screen()->titles().size(), 1u);
    // 0.4 s outlasts the slide, after which the page is gone.
    RunLoop::main().runFor(0.4);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(screen()->titles(), (std::vector<std::string>{"Settings"}));
    EXPECT_EQ(screen()->navigationBar()->items().size(), 1u);
    // At the root Back does nothing; the count stays 1.
    screen()->onBack();  // nothing below the root list
    EXPECT_EQ(stack()->count(), 1);
}

// A bar title takes the free width between the bar's buttons at its full size: centred on the
// bar when it fits there, else centred in the free space.
struct BarTitleCase {
    // Passed to start(), which launches on that device.
    const char* device;
    int tool;
    // Tested with *c.picker: an empty string means the bar shows the instrument's own page.
    const char* picker;  // a picker opened from the page, or "" for the page itself
    // Read only when `picker` is non-empty.
    int pickerType;
    bool fullSize;  // else even the free space is too narrow: the title fills it, shrunk
};

// gtest prints parameters with this; the tool appears as its number.
void PrintTo(const BarTitleCase& c, std::ostream* os) { *os << c.device << " " << c.tool << " " << c.picker; }

// std::to_string prints six decimals, enough to see a fraction of a point in a failure.
std::string frameText(const Rect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// The fixture's launch helpers plus the BarTitleCase parameter.
class BarTitles : public SettingsScreenTest, public ::testing::WithParamInterface<BarTitleCase> {};

TEST_P(BarTitles, TakeTheFreeWidthBetweenTheButtons) {
    const BarTitleCase c = GetParam();
    start(c.device);
    openSettingsFrom(c.tool);
    std::string expected = toolTable()[c.tool].name;
    // A picker opened from the page replaces the page's title with the picker's own.
    if (*c.picker) {
        NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker, Value{{"pickerType", c.pickerType}, {"title", c.picker}});
        RunLoop::main().runFor(0.5);
        expected = c.picker;
    }
    NavigationBar* bar = screen()->navigationBar();
    // Lays the bar out now, so the frames read below are the ones it shows.
    bar->layoutIfNeeded();
    auto* title = dynamic_cast<Label*>(bar->topItem()->titleView.get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), expected);
    const Rect left = bar->topItem()->leftBarButtonItem->customView->frame();
    const Rect right = bar->topItem()->rightBarButtonItem->customView->frame();
    const Rect t = title->frame();
    EXPECT_GE(t.minX(), left.maxX()) << frameText(t);
    EXPECT_LE(t.maxX(), right.minX()) << frameText(t);
    // The title's width at its full font, before any shrinking.
    const double natural = title->font().measure(title->text()).width;
    // The free space is right.minX() − left.maxX(). A title wider than that must fill it to within
    // 6 points at each end, in a smaller font of at least 12 points that fits the label's width.
    if (!c.fullSize) {
        EXPECT_GT(natural, right.minX() - left.maxX());
        EXPECT_NEAR(t.minX(), left.maxX(), 6) << frameText(t);
        EXPECT_NEAR(t.maxX(), right.minX(), 6) << frameText(t);
        EXPECT_LT(title->fittedFont().pointSize(), title->font().pointSize());
        EXPECT_GE(title->fittedFont().pointSize(), 12);
        EXPECT_LE(title->fittedFont().advance(title->text()), t.width());
        return;
    }
    // Whole, at full size.
    EXPECT_EQ(title->fittedFont().pointSize(), title->font().pointSize());
    EXPECT_GE(t.width(), natural);
    const double barMiddle = bar->bounds().midX();
    // Centred on the bar only if both halves stay clear of the buttons. For example, on a bar 375
    // wide, with its middle at 187.5, a title 100 wide spans 137.5 to 237.5. It stays centred
    // there if the left button ends at or before 137.5 and the right one starts at or after 237.5;
    // otherwise it is centred between the buttons.
    const bool fitsCentred = barMiddle - t.width() / 2 >= left.maxX() && barMiddle + t.width() / 2 <= right.minX();
    const double expectedMiddle = fitsCentred ? barMiddle : (left.maxX() + right.minX()) / 2;
    EXPECT_NEAR(t.midX(), expectedMiddle, 3) << frameText(t) << (fitsCentred ? " centred on the bar" : " centred in the free space");
}

// Only the "Alarm Sound" picker on the iphone device is expected to be too wide for the free
// space. Its twin on iphone6 fits at full size.
INSTANTIATE_TEST_SUITE_P(
    Phones, BarTitles,
    ::testing::Values(BarTitleCase{"iphone6", kToolSeismometer, "Alarm Sound", PickerTypeSeismometerAlarmSound, true},
                      BarTitleCase{"iphone", kToolSeismometer, "Alarm Sound", PickerTypeSeismometerAlarmSound, false},
                      BarTitleCase{"iphone", kToolSeismometer, "", 0, true}, BarTitleCase{"iphone", kToolPlumbBob, "", 0, true},
                      BarTitleCase{"iphone6", kToolSpiritLevel, "", 0, true}),
    [](const ::testing::TestParamInfo<BarTitleCase>& info) {
        // gtest names take only letters, digits and underscores, so everything else becomes '_'.
        // The picker "Alarm Sound" becomes "Alarm_Sound", and a case without a picker ends in
        // "Page".
        std::string name = std::string(info.param.device) + "_" + toolTable()[info.param.tool].name + "_" +
                           (*info.param.picker ? info.param.picker : "Page");
        // isalnum is given an unsigned char because a negative char value is undefined for it.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(SettingsScreenTest, RootListRowsNameTheirPagesAndPositions) {
    // `position` picks the cell's background slot. A negative value marks an index with no row,
    // checked only for its empty class and title.
    struct Case { IndexPath ip; const char* cls; const char* title; int position; };
    // The instruments' group: top, middle rows, bottom.
    auto inGroup = [](int row) { return row == 0 ? 0 : row == kToolCount - 1 ? 2 : 1; };
    // Section 3 and row kToolCount of section 1 lie past the list's end and must name no class and
    // no title.
    const Case cases[] = {
        {{0, 0}, "GeneralSettingsView", "General", 3},   {{1, 0}, "ProtractorSettingsView", "Protractor", 0},
        {{1, 11}, "CompassSettingsView", "Compass", 1},
        {{1, kToolFlashlight}, "FlashlightSettingsView", "Flashlight", inGroup(kToolFlashlight)},
        {{2, 0}, "AboutView", "About", 3},                {{3, 0}, "", "", -1},
        {{1, kToolCount}, "", "", -1},
    };
    start();
    openSettingsFrom(kToolBarometer);
    SettingsView* list = screen()->settingsView();
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsView::classFromIndex(c.ip), c.cls) << c.ip.section << "," << c.ip.row;
        EXPECT_EQ(SettingsView::titleFromIndex(c.ip), c.title);
        if (c.position < 0) continue;
        auto cell = std::dynamic_pointer_cast<UITableViewCellCustom>(list->cellForRowAtIndexPath(*list->settingsTable(), c.ip));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel()->text(), c.title);
        EXPECT_NE(cell->imageView()->image(), nullptr);
        // A cell without a background view gives null, which matches only a null slot image.
        EXPECT_EQ(cell->backgroundView() ? dynamic_cast<ImageView*>(cell->backgroundView().get())->image()
                                         : nullptr,
                  gSettingsCellImages[UITableViewCellCustom::backgroundSlot(c.position)]);
    }
    // The icon strip has a square column for each page, About's the last.
    EXPECT_EQ(SettingsView::iconRect(kSettingsPageAbout, Size(29.0 * kSettingsPageCount, 29)),
              Rect(29.0 * kSettingsPageAbout, 0, 29, 29));
}

// Starts on the barometer page and goes back, so the root list is the only page when the rows are
// chosen.
TEST_F(SettingsScreenTest, RowsOpenTheirPagesFromTheRightAndOnlyKnownClassesAreMade) {
    start();
    openSettingsFrom(kToolBarometer);
    screen()->onBack();
    RunLoop::main().runFor(0.4);
    SettingsView* list = screen()->settingsView();
    list->didSelectRowAtIndexPath(*list->settingsTable(), IndexPath(0, 0));
    EXPECT_EQ(stack()->count(), 2);
    // The push slides: the new page is counted at once and the stack reports a transition.
    EXPECT_TRUE(stack()->transitioning());
    // A second request during the slide is refused; bar and titles stay in step.
    list->didSelectRowAtIndexPath(*list->settingsTable(), IndexPath(2, 0));
    RunLoop::main().runFor(0.4);
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_NE(head<GeneralSettingsView>(), nullptr);
    EXPECT_EQ(screen()->titles().size(), 2u);
    EXPECT_EQ(screen()->navigationBar()->items().size(), 2u);

    // Names outside the fixed set open nothing, even when something registered them.
    registerSettingsPage("EvilView", [](const Rect& f) { return make<GeneralSettingsView>(f); });
    // The registered name, a bare "View" and the empty string each leave the stack at two pages.
    for (const char* name : {"EvilView", "View", ""}) {
        NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", name}, {"title", "x"}});
        RunLoop::main().runFor(0.4);
        EXPECT_EQ(stack()->count(), 2) << name;
    }
    // The request's value is a plain string rather than a dictionary with "class" and "title", and
    // must open nothing.
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value("AboutView"));  // not a dictionary
    RunLoop::main().runFor(0.4);
    EXPECT_EQ(stack()->count(), 2);
    // Registering null under the name. The log must hold the line saying EvilView is not a
    // settings page, written at some point during these steps.
    registerSettingsPage("EvilView", nullptr);
    EXPECT_TRUE(hasLine("EvilView is not a settings page"));
}

// ---- Page stack ----

TEST_F(SettingsScreenTest, PageStackPushAndPopDirections) {
    // `start` is the page's drawn origin just after the push and `belowEnd` is the lower page's
    // frame then. `popDirection` is what the stack records for popping, and `popEnd` is the page's
    // origin once the pop has started.
    struct Case { int direction; Point start; Rect belowEnd; int popDirection; bool animated; Point popEnd; };
    // Stack 300 x 400; pages 300 x 400.
    const Case cases[] = {
        {0, {0, 0}, {0, 0, 0, 0}, 0, false, {0, 0}},
        {1, {-300, 0}, {300, 0, 300, 400}, 2, true, {-300, 0}},
        {2, {300, 0}, {-300, 0, 300, 400}, 1, true, {300, 0}},
        {3, {0, -400}, {0, -400, 300, 400}, 4, true, {0, -400}},
        {4, {0, 400}, {0, -400, 300, 400}, 3, true, {0, 400}},
        {5, {300, 0}, {-300, 0, 300, 400}, 1, false, {300, 0}},
        {9, {-300, 0}, {300, 0, 300, 400}, 2, true, {-300, 0}},  // unknown: as 1
    };
    start();
    for (const Case& c : cases) {
        // Each case builds its own 300 × 400 stack on the stage and removes it at the end, so the
        // cases share no pages.
        auto stackView = make<UIViewStackManager>(Rect(0, 0, 300, 400));
        app()->stageView()->addSubview(stackView);
        auto below = make<View>(Rect(0, 0, 300, 400));
        // The lower page is pushed with direction 0 and duration 0, so it is in place at once.
        ASSERT_TRUE(stackView->pushView(below, 0, 0));
        auto page = make<View>(Rect(0, 0, 300, 400));
        ASSERT_TRUE(stackView->pushView(page, c.direction, 0.35f)) << c.direction;
        EXPECT_EQ(stackView->transitioning(), c.animated) << c.direction;
        EXPECT_EQ(page->frame(), Rect(0, 0, 300, 400));
        EXPECT_EQ(below->frame(), c.belowEnd) << c.direction;
        EXPECT_EQ(stackView->transitionDirections().back(), c.popDirection) << c.direction;
        if (c.animated) {
            // The frame already holds the end position; the presentation frame shows where the
            // slide draws the page now.
            EXPECT_EQ(page->presentationFrame().origin, c.start) << c.direction;
            // While sliding the stack refuses both a push and a pop, answering false.
            EXPECT_FALSE(stackView->pushView(make<View>(Rect(0, 0, 10, 10)), 2, 0.3f));  // refused while sliding
            EXPECT_FALSE(stackView->popView());
            RunLoop::main().runFor(0.4);
            EXPECT_FALSE(stackView->transitioning());
        }
        EXPECT_EQ(stackView->count(), 2);
        ASSERT_TRUE(stackView->popView());
        // A pop with direction 0 removes the page at once; any other pop slides it to `popEnd`
        // first and removes it when the slide ends.
        if (c.popDirection != 0) {
            EXPECT_EQ(page->frame().origin, c.popEnd) << c.direction;
            EXPECT_EQ(stackView->count(), 2);  // removed when the slide ends
            RunLoop::main().runFor(0.4);
        }
        EXPECT_EQ(stackView->count(), 1) << c.direction;
        EXPECT_EQ(page->superview(), nullptr);
        EXPECT_EQ(below->frame().origin, Point(0, 0));
        EXPECT_EQ(stackView->transitionDirections().size(), 1u);
        stackView->removeFromSuperview();
    }
    // An empty stack has nothing to pop, refuses a null page and has no head.
    auto empty = make<UIViewStackManager>(Rect(0, 0, 300, 400));
    EXPECT_FALSE(empty->popView());
    EXPECT_FALSE(empty->pushView(nullptr, 2, 0.3f));
    EXPECT_EQ(empty->headView(), nullptr);
}

// ---- The option picker ----

TEST_F(SettingsScreenTest, EveryPickerTypeStoresItsValueAndPostsInOrder) {
    using N = std::vector<std::string>;
    // Shorthands for the common lists of notifications expected.
    const N close{kNotifyCloseUnitPicker};
    const N axis{kUpdateAxisSetting};
    struct Case {
        int type;
        int row;
        // What the store must hold afterwards. It is not always the row: type 0 stores 4 for row
        // 3.
        Value stored;
        N posted;
        // Slot values go into gTimerSettings[2], matching the gCurrentTimerIndex set below, and
        // never into the global store.
        bool slot = false;  // written into the current timer slot
        // The tail of the expected "sound play" event; an empty string checks no sound.
        const char* sound = "";  // preview expected ("" none)
    };
    // Types 20 and 28 post two notifications in opposite orders. The sound lists post only the
    // axis update, so they stay open.
    const Case cases[] = {
        {0, 3, 4, close}, {1, 1, 1, close}, {2, 2, 2, close}, {3, 2, 2, close}, {4, 1, 1, close},
        {5, 1, 1, close}, {6, 2, 2, close}, {7, 3, 3, close}, {8, 1, 1, close}, {9, 2, 2, close},
        {10, 1, 1, close}, {11, 2, 2, close}, {12, 2, 2, close}, {13, 1, 1, close}, {14, 3, 3, close},
        {15, 1, 1, close}, {16, 2, 2, close}, {17, 1, 1, close}, {18, 1, 1, close}, {19, 1, 1, close},
        {20, 2, 2, {kNotifyUpdateSettingsChanged, kNotifyCloseUnitPicker}},
        {21, 1, "alarm 2.mp3", axis, false, "seismometer/seismometer_alarm/alarm 2.mp3 1.00 loops -1"},
        // Sorted by the file-name comparison, which sees "Timer alarm 10.mp3" before "...2.mp3".
        {22, 1, "Timer alarm 10.mp3", axis, true, "timer_alarm/Timer alarm 10.mp3 1.00 loops -1"},
        {23, 5, 5, {kUpdateAxisSetting, kNotifyCloseUnitPicker}, true},
        {24, 1, 1, close},
        {25, 1, "Beep 1.mp3", axis, false, "metronome_beat/Beep 1.mp3 1.00"},
        {26, 0, kNoSound, axis},
        {27, 4, "Bell 2.mp3", axis, false, "metronome_beat/Bell 2.mp3 1.00"},
        {28, 1, 1, {kNotifyCloseUnitPicker, kNotifyUpdateSettingsChanged}},
        {29, 1, "Sound 1.mp3", axis, false, "teslameter_alarm/Sound 1.mp3 1.00 loops -1"},
        {30, 1, 1, close},
        {31, 1, 1, close},
        {32, 6, 6, close},
    };
    // One row per picker type, so a type added without a row here fails at once.
    ASSERT_EQ(std::size(cases), size_t(kPickerTypeCount)) << "a row above for each picker type";
    start();
    openSettingsFrom(kToolTimers);
    // Slot pickers write into this timer slot; the cases check slot 2.
    gCurrentTimerIndex = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        openPicker(c.type);
        auto* picker = head<PickerView>();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->pickerType(), c.type);
        ASSERT_GT(picker->rowCount(), c.row);
        EventLog::shared().clear();
        const std::string key = picker->settingKey();
        // Saved so the pixel-snap choice can be shown to leave the pica snap setting alone.
        const Value picaSnap = gSettings[kSettingRulerPicaSnap];
        NotificationRecorder recorder;
        bool storedFirst = true;
        // Runs at each of the recorded notifications. Once any one of them arrives before the
        // expected value is stored, storedFirst stays false.
        recorder.onPost = [&](const std::string&) {
            const Value& now = c.slot ? gTimerSettings[2][key] : gSettings[key];
            storedFirst = storedFirst && now == c.stored;
        };
        choose(picker, c.row);
        EXPECT_EQ(recorder.names, c.posted);
        EXPECT_TRUE(storedFirst);  // the value is in place before anyone hears
        EXPECT_EQ(c.slot ? gTimerSettings[2][key] : gSettings[key], c.stored);
        // A slot choice must not leak into the global store under the same key.
        if (c.slot) EXPECT_FALSE(gSettings.hasKey(key));
        if (c.type == PickerTypeRulerPixelSnap) EXPECT_EQ(gSettings[kSettingRulerPicaSnap], picaSnap);
        if (*c.sound) EXPECT_TRUE(hasEvent("sound play " + std::string(c.sound))) << testing::PrintToString(soundEvents());
        // Only pickers that post the close notification take themselves off the stack. The others
        // are closed here with Back, so the stack is at two pages again either way.
        const bool closes = std::find(c.posted.begin(), c.posted.end(), kNotifyCloseUnitPicker) != c.posted.end();
        RunLoop::main().runFor(0.4);
        if (!closes) {
            EXPECT_EQ(head<PickerView>(), picker);  // the sound lists stay open
            screen()->onBack();
            RunLoop::main().runFor(0.4);
        }
        EXPECT_EQ(stack()->count(), 2);
        // Reopened, the list marks the choice.
        openPicker(c.type);
        picker = head<PickerView>();
        ASSERT_NE(picker, nullptr);
        // The reopened picker reads the stored value back to its row; for type 0 the stored 4
        // gives row 3.
        EXPECT_EQ(picker->getCurrentValue(), c.row);
        screen()->onBack();
        RunLoop::main().runFor(0.4);
    }
}

TEST_F(SettingsScreenTest, OptionTitlesOfTheLists) {
    start();
    openSettingsFrom(kToolCompass);
    struct Case { int type; std::vector<std::string> titles; };
    const Case cases[] = {
        {0, {"Degree", "Radian", "Gradian", "Revolution"}},
        {7, {"Centimeter", "Inch", "Pixel", "Pica (PostScript)"}},
        {13, {"1 picas", "5 picas", "10 picas"}},
        {28, {"Micro Tesla (\xC2\xB5T)", "Mili Gauss (mG)"}},
        {32, {"hPa", "mbar", "mmHg", "Torr", "psi", "atm", "inHg"}},
    };
    for (const Case& c : cases) {
        // Made directly at a fixed size, without pushing; only the titles are read.
        auto picker = make<PickerView>(Rect(0, 0, 375, 600), c.type);
        EXPECT_EQ(picker->optionTitles(), c.titles) << c.type;
    }
    auto timers = make<PickerView>(Rect(0, 0, 375, 600), 23);
    // 17 durations, from 5 seconds to 24 hours.
    ASSERT_EQ(timers->rowCount(), 17);
    EXPECT_EQ(timers->optionTitles().front(), "5 seconds");
    EXPECT_EQ(timers->optionTitles().back(), "24 hours");
    auto alarms = make<PickerView>(Rect(0, 0, 375, 600), 21);
    // File names become titles: capitalised, with the extension dropped.
    EXPECT_EQ(alarms->optionTitles().front(), "Alarm 1");  // capitalised, without extension
    auto beats = make<PickerView>(Rect(0, 0, 375, 600), 26);
    // The beat lists start with a no-sound row, both as a title and as a file.
    EXPECT_EQ(beats->optionTitles().front(), kNoSound);
    EXPECT_EQ(beats->files().front(), kNoSound);
    EXPECT_EQ(beats->optionTitles()[1], "Beep 1");
}

TEST_F(SettingsScreenTest, StoredSoundNamesMatchIgnoringCaseElseRowZero) {
    start();
    openSettingsFrom(kToolTeslameter);
    // Stored in another case than the file list uses, and it still finds row 3.
    gSettings.set(kSettingTeslameterAlertSound, "sound 3.MP3");
    auto picker = make<PickerView>(Rect(0, 0, 375, 600), 29);
    EXPECT_EQ(picker->getCurrentValue(), 3);
    // A name no file has gives row 0.
    gSettings.set(kSettingTeslameterAlertSound, "gone.mp3");
    picker = make<PickerView>(Rect(0, 0, 375, 600), 29);
    EXPECT_EQ(picker->getCurrentValue(), 0);
}

TEST_F(SettingsScreenTest, DamagedStoredValueShowsNoCheckMarkAndTheTopOfTheList) {
    start();
    openSettingsFrom(kToolBarometer);
    // The unit list has seven rows, 0 to 6, so 7 is just past its end, and −1 and 99 lie further
    // out.
    for (int damaged : {99, -1, 7}) {
        gSettings.set(kSettingBarometerUnit, damaged);
        openPicker(PickerTypeBarometerUnit);
        auto* picker = head<PickerView>();
        ASSERT_NE(picker, nullptr);
        // No row is marked, so the list opens at its top.
        EXPECT_EQ(picker->settingsTable()->contentOffset(), Point(0, 0)) << damaged;
        for (int row = 0; row < 7; ++row) {
            auto cell = std::dynamic_pointer_cast<UITableViewCellCustom>(
                picker->cellForRowAtIndexPath(*picker->settingsTable(), IndexPath(0, row)));
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->hasCheckmark()) << damaged << " row " << row;
        }
        // A choice repairs it.
        choose(picker, 2);
        RunLoop::main().runFor(0.4);
        EXPECT_EQ(gSettings[kSettingBarometerUnit], Value(2));
    }
    // An intact value is marked on its row only.
    openPicker(PickerTypeBarometerUnit);
    auto* picker = head<PickerView>();
    int marked = 0;
    for (int row = 0; row < 7; ++row) {
        auto cell = std::dynamic_pointer_cast<UITableViewCellCustom>(
            picker->cellForRowAtIndexPath(*picker->settingsTable(), IndexPath(0, row)));
        if (cell->hasCheckmark()) {
            ++marked;
            EXPECT_EQ(row, 2);
        }
    }
    EXPECT_EQ(marked, 1);
}

TEST_F(SettingsScreenTest, PreviewsStopOnBackAndOnDone) {
    start();
    openSettingsFrom(kToolTeslameter);
    openPicker(PickerTypeTeslameterAlertSound);
    choose(head<PickerView>(), 2);
    // Choosing the alarm sound starts a looping preview that keeps playing while the list shows.
    EXPECT_TRUE(hasEvent("sound play teslameter_alarm/Sound 2.mp3 1.00 loops -1"));
    EXPECT_FALSE(hasEvent("sound stop teslameter_alarm/Sound 2.mp3"));
    screen()->onBack();
    // The stop comes within onBack itself, before the run loop turns.
    EXPECT_TRUE(hasEvent("sound stop teslameter_alarm/Sound 2.mp3"));
    RunLoop::main().runFor(0.4);

    // Done while the timer alarm list plays.
    gCurrentTimerIndex = 0;
    openPicker(PickerTypeTimerAlarmSound);
    choose(head<PickerView>(), 3);
    EXPECT_TRUE(hasEvent("sound play timer_alarm/Timer alarm 3.mp3 1.00 loops -1"));
    screen()->onDone();
    EXPECT_TRUE(hasEvent("sound stop timer_alarm/Timer alarm 3.mp3"));
    RunLoop::main().runFor(1.0);
    // A second later Done has taken the settings screen away altogether.
    EXPECT_EQ(app()->settingsViewController(), nullptr);
}

// A sound row tapped and left (Back or Done) within its tenth of a second: the choice is kept,
// but no looping preview starts once nothing would stop it.
TEST_F(SettingsScreenTest, SoundChoiceStillPendingWhenLeavingStartsNoPreview) {
    // Each case launches its own session and tears it down at the end, because the Done case
    // closes the settings screen.
    struct Case { int type; const char* key; int row; Value stored; bool done; };
    const Case cases[] = {
        {PickerTypeTeslameterAlertSound, kSettingTeslameterAlertSound, 2, "Sound 2.mp3", false},
        {PickerTypeSeismometerAlarmSound, kSettingSeismometerAlarmSound, 1, "alarm 2.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        start();
        openSettingsFrom(kToolTeslameter);
        openPicker(c.type);
        auto* picker = head<PickerView>();
        ASSERT_NE(picker, nullptr);
        EventLog::shared().clear();
        // Selected with no run-loop turn, so the choice is still pending when Back or Done runs.
        picker->didSelectRowAtIndexPath(*picker->settingsTable(), IndexPath(0, c.row));
        if (c.done)
            screen()->onDone();
        else
            screen()->onBack();
        // A full second, well past the tenth of a second a sound choice waits.
        RunLoop::main().runFor(1.0);
        EXPECT_EQ(gSettings[c.key], c.stored);
        // Nothing may have played from that picker's folder, though the value was stored.
        EXPECT_TRUE(EventLog::shared().textsWithPrefix("sound play " + PickerView::soundFolder(c.type)).empty())
            << testing::PrintToString(soundEvents());
        session.reset();
        resetGlobals();
    }
}

TEST_F(SettingsScreenTest, MetronomeBeatPlaysOnceEachChoiceAndNoSoundSilences) {
    start();
    openSettingsFrom(kToolMetronome);
    openPicker(PickerTypeMetronomeSoundFirstBeat);
    auto* picker = head<PickerView>();
    EventLog::shared().clear();
    // The same row twice plays twice: each choice previews once, and without "loops", unlike the
    // alarm lists.
    choose(picker, 1);
    choose(picker, 1);
    const auto plays = EventLog::shared().textsWithPrefix("sound play metronome_beat/Beep 1.mp3");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].find("loops"), std::string::npos);
    // The no-sound row stores kNoSound, and the list stays open as the sound lists do.
    choose(picker, 0);
    EXPECT_EQ(gSettings[kSettingMetronomeSoundFirstBeat], Value(kNoSound));
    EXPECT_EQ(head<PickerView>(), picker);
}

TEST_F(SettingsScreenTest, TrueNorthIsRefusedWhileLocationIsUnusable) {
    start();
    openSettingsFrom(kToolCompass);
    // A heading sensor is present but location cannot be used; row 0 is refused in exactly this
    // pairing.
    Simulator::shared().headingAvailable = true;
    gLocationServicesUsable = false;
    gSettings.set(kSettingCompassHeadingType, 1);
    openPicker(PickerTypeCompassHeadingType);
    auto* picker = head<PickerView>();
    ASSERT_NE(picker, nullptr);
    auto cell = picker->cellForRowAtIndexPath(*picker->settingsTable(), IndexPath(0, 0));
    // The refused row cannot be highlighted and is drawn in dark grey.
    EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->textLabel()->textColor(), Color::darkGray());

    NotificationRecorder recorder;
    // The refusal posts nothing, keeps the stored 1, leaves the list open and shows the alert.
    choose(picker, 0);
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(gSettings[kSettingCompassHeadingType], Value(1));
    EXPECT_EQ(head<PickerView>(), picker);
    ASSERT_TRUE(session->run(
        "expect \"Your device currently does not support this mode. Enable location services and internet to use this.\""));
    ASSERT_TRUE(session->run("expect \"Close\""));

    // The compass forcing magnetic north moves the mark on its notification.
    gSettings.set(kSettingCompassHeadingType, 0);
    // The page re-marks its rows when this notification comes, with no run-loop turn needed.
    NotificationCenter::defaultCenter().post(kNotifyUpdateCompassHeadingType);
    EXPECT_TRUE(std::dynamic_pointer_cast<UITableViewCellCustom>(
                    picker->cellForRowAtIndexPath(*picker->settingsTable(), IndexPath(0, 0)))->hasCheckmark());

    // Usable again, or no heading sensor: the row can be chosen.
    gSettings.set(kSettingCompassHeadingType, 1);
    // With no heading sensor row 0 is accepted, and only the close notification is heard: the
    // refusal before added nothing to `names`.
    Simulator::shared().headingAvailable = false;
    choose(picker, 0);
    EXPECT_EQ(gSettings[kSettingCompassHeadingType], Value(0));
    EXPECT_EQ(recorder.names, (std::vector<std::string>{kNotifyCloseUnitPicker}));
}

// ---- Done ----

TEST_F(SettingsScreenTest, DoneWritesTheSettingsFileAndReturnsWithTheChangeAnnounced) {
    start();
    openSettingsFrom(kToolBarometer);
    openPicker(PickerTypeBarometerUnit);
    choose(head<PickerView>(), 4);
    RunLoop::main().runFor(0.4);
    // The choice is in the store in memory but not yet in the file.
    EXPECT_NE(settingsOnDisk()[kSettingBarometerUnit], Value(4));
    int updates = 0;
    ObserverBag bag;
    bag.observe(kNotifyUpdateSettingsChanged, [&](const Notification&) { ++updates; });

    Button* done = dynamic_cast<Button*>(screen()->navigationBar()->topItem()->rightBarButtonItem->customView.get());
    ASSERT_NE(done, nullptr);
    // The Done button's own action, the same one a tap sends.
    done->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The file is written within the action itself, before the run loop turns.
    EXPECT_EQ(settingsOnDisk()[kSettingBarometerUnit], Value(4));
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(app()->settingsViewController(), nullptr);
    // The settings change is announced exactly once, counted from after the choice, on the way
    // back to the instrument.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(gCurrentTool, kToolBarometer);
    View* tool = app()->toolView(kToolBarometer);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->superview(), app()->stageView());
}

TEST_F(SettingsScreenTest, ChoicesRunAfterTheCurrentEventAndSoundsAfterATenthOfASecond) {
    start();
    openSettingsFrom(kToolTeslameter);
    struct Case { int type; int row; Value stored; double delay; };
    // A unit choice waits only for the current event to end; a sound choice waits a tenth of a
    // second.
    const Case cases[] = {{PickerTypeTeslameterUnit, 1, 1, 0}, {PickerTypeTeslameterAlertSound, 2, "Sound 2.mp3", 0.1}};
    for (const Case& c : cases) {
        openPicker(c.type);
        auto* picker = head<PickerView>();
        ASSERT_NE(picker, nullptr);
        const std::string key = picker->settingKey();
        picker->didSelectRowAtIndexPath(*picker->settingsTable(), IndexPath(0, c.row));
        EXPECT_NE(gSettings[key], c.stored) << c.type;  // never within the tap itself
        // One pass of pending work: this is enough for the unit but not for the sound.
        RunLoop::main().runPending();
        EXPECT_EQ(gSettings[key] == c.stored, c.delay == 0) << c.type;
        // At 0.099 s the sound choice is still waiting; 0.002 s more passes the tenth, and it is
        // stored.
        RunLoop::main().runFor(0.099);
        EXPECT_EQ(gSettings[key] == c.stored, c.delay == 0) << c.type;
        RunLoop::main().runFor(0.002);
        EXPECT_EQ(gSettings[key], c.stored) << c.type;
        RunLoop::main().runFor(0.4);
        // Only the sound list is still open, so only it needs Back.
        if (c.delay > 0) screen()->onBack();
        RunLoop::main().runFor(0.4);
    }
}

TEST_F(SettingsScreenTest, LongListsOpenScrolledToTheCheckedRow) {
    start();
    openSettingsFrom(kToolTimers);
    gCurrentTimerIndex = 0;
    // 14 is the row index of the stored duration among the 17 rows.
    gTimerSettings[0].set(kSettingTimerDefaultDuration, 14);
    openPicker(PickerTypeTimerDefaultDuration);
    auto* picker = head<PickerView>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentValue(), 14);
    // A scrolled offset shows the list opened down at row 14 rather than at its top.
    EXPECT_GT(picker->settingsTable()->contentOffset().y, 0);
    auto cell = std::dynamic_pointer_cast<UITableViewCellCustom>(
        picker->cellForRowAtIndexPath(*picker->settingsTable(), IndexPath(0, 14)));
    EXPECT_TRUE(cell->hasCheckmark());
}

// The wheel and the touchpad scroll what a finger drags: the root list and a picker, a
// notch 40 points, never past the first or the last row and with no bounce after.
TEST_F(SettingsScreenTest, TheWheelScrollsTheListAndAPickerWithinTheirRows) {
    start("iphone");
    // Sends the driver's wheel line at a whole-point position; a positive count scrolls down by 40
    // points a notch.
    auto wheel = [&](Point at, int notches) {
        std::string out;
        const std::string line = "wheel " + std::to_string(std::lround(at.x)) + " " + std::to_string(std::lround(at.y)) +
                                 " " + std::to_string(notches);
        EXPECT_TRUE(session->run(line, &out)) << out;
    };
    openSettingsFrom(kToolTimers);
    screen()->onBack();
    RunLoop::main().runFor(0.4);
    TableView* list = screen()->settingsView()->settingsTable();
    // The list is laid out first, so offsetRange reflects its real height.
    Window::keyWindow()->layoutIfNeeded();  // the list takes its height
    const Rect range = list->offsetRange();
    // More than 80 points of range, so the checks can tell one notch from the limits.
    ASSERT_GT(range.height(), 80);
    const Point middle = list->convertPoint(list->bounds().center(), nullptr);
    EXPECT_EQ(list->contentOffset().y, range.minY());
    wheel(middle, 1);
    EXPECT_EQ(list->contentOffset().y, range.minY() + 40);
    // Three notches up from 40 would reach −80; the offset stops at the top instead.
    wheel(middle, -3);
    EXPECT_EQ(list->contentOffset().y, range.minY());
    // A hundred notches stop at the last row's offset, and a second later it has neither bounced
    // nor kept decelerating.
    wheel(middle, 100);
    EXPECT_EQ(list->contentOffset().y, range.maxY());
    RunLoop::main().runFor(1);
    EXPECT_EQ(list->contentOffset().y, range.maxY());
    EXPECT_FALSE(list->isDecelerating());
    // Over the bar nothing scrolls.
    wheel(Point(160, 22), -5);
    EXPECT_EQ(list->contentOffset().y, range.maxY());

    gCurrentTimerIndex = 0;
    gTimerSettings[0].set(kSettingTimerDefaultDuration, 14);
    openPicker(PickerTypeTimerDefaultDuration);
    auto* picker = head<PickerView>();
    ASSERT_NE(picker, nullptr);
    TableView* rows = picker->settingsTable();
    const Rect pickerRange = rows->offsetRange();
    const Point inside = rows->convertPoint(rows->bounds().center(), nullptr);
    // Whatever offset the picker opened at, a hundred notches up bring it to its top; two notches
    // down then move it exactly 80.
    wheel(inside, -100);
    EXPECT_EQ(rows->contentOffset().y, pickerRange.minY());
    wheel(inside, 2);
    EXPECT_EQ(rows->contentOffset().y, pickerRange.minY() + 80);
    // The list under the picker does not move.
    EXPECT_EQ(list->contentOffset().y, range.maxY());
}

TEST_F(SettingsScreenTest, ABannerArrivingPushesTheBarAndThePagesDown) {
    start();
    openSettingsFrom(kToolCompass);
    // The banner has a height before any ad arrives; the pages give up that height only while one
    // is loaded.
    auto banner = app()->mAdBannerView();
    ASSERT_NE(banner, nullptr);
    const double b = banner->frame().height();
    ASSERT_GT(b, 0);
    gBannerAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_EQ(banner->superview(), screen()->view());
    EXPECT_EQ(screen()->navigationBar()->frame().y(), b);
    // With b as the banner's height, the bar sits at y = b and the stack starts at b + 44, with
    // 667 − 44 − b left for it.
    EXPECT_EQ(stack()->frame(), Rect(0, b + 44, 375, 667 - 44 - b));
    EXPECT_EQ(screen()->settingsView()->frame().height(), 667 - 44 - b);
    gBannerAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    // With the ad gone the banner leaves the screen and the layout returns to the bar at 0.
    EXPECT_EQ(banner->superview(), nullptr);
    EXPECT_EQ(screen()->navigationBar()->frame().y(), 0);
    EXPECT_EQ(stack()->frame(), Rect(0, 44, 375, 667 - 44));
}

// ---- General and about pages ----

TEST_F(SettingsScreenTest, GeneralSwitchesWriteTheirKeysAndAnnounceTooltips) {
    start();
    openSettingsFrom(kToolBarometer);
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", "GeneralSettingsView"}, {"title", "General"}});
    RunLoop::main().runFor(0.5);
    auto* page = head<GeneralSettingsView>();
    ASSERT_NE(page, nullptr);
    page->layoutIfNeeded();
    page->settingsTable()->layoutIfNeeded();
    ASSERT_NE(page->helpSwitch(), nullptr);
    EXPECT_EQ(page->helpSwitch()->isOn(), gSettings[kGeneralShowHelp].boolValue());

    std::vector<std::string> heard;
    ObserverBag bag;
    bag.observe(kNotifyShowHelp, [&](const Notification&) { heard.push_back("show"); });
    bag.observe(kNotifyHideHelp, [&](const Notification&) { heard.push_back("hide"); });
    // The store starts at off so that turning the switch on is a real change. setOn only moves the
    // switch; the page's handler is then called with it.
    gSettings.set(kGeneralShowHelp, false);
    page->helpSwitch()->setOn(true);
    page->toogleHelp(page->helpSwitch());
    page->helpSwitch()->setOn(false);
    page->toogleHelp(page->helpSwitch());
    // Each toggle announces itself once: show for on, hide for off, ending with off stored.
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(gSettings[kGeneralShowHelp], Value(false));

    page->autoLockSwitch()->setOn(false);
    page->toogleAutoLockScreen(page->autoLockSwitch());
    // Auto-lock switched off leaves the idle timer on and stores false.
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(gSettings[kGeneralAutoLockScreenDisable], Value(false));
    page->soundSwitch()->setOn(false);
    page->toogleSound(page->soundSwitch());
    EXPECT_EQ(gSettings[kGeneralSoundEnable], Value(false));

    // A picker closing elsewhere reloads the page: the switches show the store.
    gSettings.set(kGeneralSoundEnable, true);
    // The reload reads the store again, so the switch follows a value changed behind its back.
    page->refreshData();
    page->settingsTable()->layoutIfNeeded();
    EXPECT_TRUE(page->soundSwitch()->isOn());
}

TEST_F(SettingsScreenTest, GeneralRowTextTapTogglesNothingAndAPickerClosingReloads) {
    start();
    openSettingsFrom(kToolBarometer);
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", "GeneralSettingsView"}, {"title", "General"}});
    RunLoop::main().runFor(0.5);
    auto* page = head<GeneralSettingsView>();
    ASSERT_NE(page, nullptr);
    page->layoutIfNeeded();
    page->settingsTable()->layoutIfNeeded();
    ASSERT_NE(page->helpSwitch(), nullptr);
    gSettings.set(kGeneralSoundEnable, true);
    const bool help = gSettings[kGeneralShowHelp].boolValue();
    EventLog::shared().clear();
    std::string output;
    // A tap on the row's text, not on its switch.
    ASSERT_TRUE(session->run("tap-view \"Show Tooltip\"", &output)) << output;
    RunLoop::main().runFor(0.3);
    // The help setting and its switch are unchanged, and no click sound played.
    EXPECT_EQ(gSettings[kGeneralShowHelp].boolValue(), help);
    EXPECT_EQ(page->helpSwitch()->isOn(), help);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("sound play").empty()) << testing::PrintToString(soundEvents());

    // A store changed elsewhere shows once a picker's close is heard.
    gSettings.set(kGeneralShowHelp, !help);
    // The page reloads on hearing a picker close; laying out the table is enough for the switch to
    // show the changed store.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    page->settingsTable()->layoutIfNeeded();
    EXPECT_EQ(page->helpSwitch()->isOn(), !help);
}

TEST_F(SettingsScreenTest, AboutPageLayoutAndItsThreeButtons) {
    start();
    openSettingsFrom(kToolBarometer);
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", "AboutView"}, {"title", "About"}});
    RunLoop::main().runFor(0.5);
    auto* about = head<AboutView>();
    ASSERT_NE(about, nullptr);
    // Share presents its sheet on the app's transition controller, as the modal check further on
    // shows.
    EXPECT_EQ(about->getMailController(), app()->getTransitionViewController());
    const double W = about->bounds().width();
    const Rect logo = about->logoView()->frame();
    // The logo sits one logo height below the page's top, centred across it.
    EXPECT_EQ(logo.y(), logo.height());
    EXPECT_DOUBLE_EQ(logo.midX(), W / 2);
    const Rect label = about->versionLabel()->frame();
    // The version line sits 20 points under the logo, across the full width and 15 points high;
    // the tablet test expects 25.
    EXPECT_EQ(label, Rect(0, logo.maxY() + 20, W, 15));
    EXPECT_EQ(about->versionLabel()->text(), "Tallyrig 2 v" + appVersionString());
    const double h = about->rateButton()->frame().height();
    // The three buttons are inset 20 on each side and stacked 20 apart. With label.maxY() 200 and
    // h 44 they would start at 220, 284 and 348.
    EXPECT_EQ(about->rateButton()->frame(), Rect(20, label.maxY() + 20, W - 40, h));
    EXPECT_EQ(about->shareButton()->frame(), Rect(20, label.maxY() + 40 + h, W - 40, h));
    EXPECT_EQ(about->followButton()->frame(), Rect(20, label.maxY() + 60 + 2 * h, W - 40, h));
    EXPECT_EQ(about->viewWithTag(AboutView::kShareButtonTag), about->shareButton());

    ASSERT_TRUE(session->run("screenshot " + std::string(TALLYRIG_BINARY_DIR) + "/settings-about.png"));
    EventLog::shared().clear();
    about->rateButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(hasEvent("rating rate"));
    about->followButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(hasEvent("https://mobile.twitter.com/tallyrig"));
    about->shareButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    RunLoop::main().runFor(0.5);
    auto sheet = about->lastSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->activityItems()[0].text, "Look at this awesome application:\n");
    EXPECT_EQ(sheet->activityItems()[1].text, AboutView::storeAddress());
    EXPECT_EQ(sheet->valueForKey("subject"), "Tallyrig v2.0");
    for (const char* excluded : {ActivityType::Print, ActivityType::AirDrop, ActivityType::SaveToCameraRoll})
        EXPECT_NE(std::find(sheet->excludedActivityTypes.begin(), sheet->excludedActivityTypes.end(), excluded),
                  sheet->excludedActivityTypes.end());
    EXPECT_EQ(app()->getTransitionViewController()->modalViewController(), sheet.get());
    ASSERT_TRUE(session->run("screenshot " + std::string(TALLYRIG_BINARY_DIR) + "/settings-share.png"));
    // One click for each of the three buttons pressed.
    const auto clicks = EventLog::shared().textsWithPrefix("sound play soundfx/menu_item_rotated.mp3");
    EXPECT_EQ(clicks.size(), 3u);

    // Sound effects off: no clicks; without a controller, Share only clicks.
    sheet->cancel();
    sheet.reset();
    RunLoop::main().runFor(0.5);
    gSettings.set(kGeneralSoundEnable, false);
    // Sound effects off and no controller set: Share now neither clicks nor makes a sheet.
    about->setMailController(nullptr);
    EventLog::shared().clear();
    about->shareButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("sound play").empty());
    EXPECT_EQ(about->lastSheet(), nullptr);
}

// On a desktop where nothing opens a web address, Rate app and Follow say so in an alert that
// shows the address, instead of nothing happening.
TEST_F(SettingsScreenTest, AboutLinksNothingOpensAreShownInAnAlert) {
    // Every attempt to open an address answers false. It is set before launching, and cleared at
    // the end so other tests open normally.
    Services::setDesktopOpener([](const std::string&, std::function<void(bool)> answer) { answer(false); });
    start();
    openSettingsFrom(kToolBarometer);
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", "AboutView"}, {"title", "About"}});
    RunLoop::main().runFor(0.5);
    auto* about = head<AboutView>();
    ASSERT_NE(about, nullptr);
    const struct {
        Button* button;
        std::string address;
    } links[] = {{about->rateButton(), Advertising::setting("StoreURL")},
                 {about->followButton(), "https://mobile.twitter.com/tallyrig"}};
    for (const auto& link : links) {
        ASSERT_FALSE(link.address.empty());
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        // The button is found by its title, as a person would find it.
        ASSERT_TRUE(session->run("tap-view \"" + link.button->titleForState(ControlState::Normal) + "\""));
        RunLoop::main().runFor(0.5);
        // Exactly one alert per failed link, naming the address; the event log records the failure
        // too.
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u) << link.address;
        AlertView* alert = AlertView::visibleAlerts().back();
        EXPECT_EQ(alert->title(), "Cannot Open the Address");
        EXPECT_NE(alert->message().find(link.address), std::string::npos) << alert->message();
        EXPECT_TRUE(hasEvent("not opened " + link.address));
        ASSERT_TRUE(session->run("tap-view \"OK\""));
        RunLoop::main().runFor(0.5);
    }
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    Services::setDesktopOpener(nullptr);
}

TEST_F(SettingsScreenTest, TabletVersionLabelIsTallerAndShareSheetPointsAtTheButton) {
    start("ipad");
    openSettingsFrom(kToolBarometer);
    NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", "AboutView"}, {"title", "About"}});
    RunLoop::main().runFor(0.5);
    auto* about = head<AboutView>();
    ASSERT_NE(about, nullptr);
    // On the tablet the version line is 25 points high instead of 15.
    EXPECT_EQ(about->versionLabel()->frame().height(), 25);
    about->shareButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    auto sheet = about->lastSheet();
    ASSERT_NE(sheet, nullptr);
    const Rect b = about->shareButton()->frame();
    // The sheet points at a 1 × 1 rectangle on the middle of the Share button's top edge.
    EXPECT_EQ(sheet->sourceRect(), Rect(b.midX(), b.y(), 1, 1));
}

// ---- As a person uses it ----

// From the barometer's settings button to its page, back to the list, a switch on the general
// page, the barometer's unit list (as its page opens it), Done back to the barometer.
TEST_F(SettingsScreenTest, ScriptedVisitChangesOptionsAndReturns) {
    start();
    app()->precreateTool(Value(kToolBarometer));
    // What the menu's closing animation ends with.
    if (auto menu = app()->menuView()) menu->removeFromSuperview();
    app()->resume();
    RunLoop::main().runFor(1.0);
    auto run = [&](const std::string& line) {
        std::string output;
        EXPECT_TRUE(session->run(line, &output)) << line << ": " << output;
        return output;
    };
    const std::string shots = std::string(TALLYRIG_BINARY_DIR) + "/settings-";
    run("screenshot " + shots + "tool.png");
    run("tap-view #1357");
    run("wait 1");
    run("expect \"Barometer\"");
    run("expect \"Done\"");
    run("screenshot " + shots + "page.png");
    run("tap-view img=settings_button_back.png");
    run("wait 1");
    run("expect \"General\"");
    run("screenshot " + shots + "root.png");

    run("tap-view \"General\"");
    run("wait 1");
    run("expect \"Show Tooltip\"");
    // The switch must start on, so the tap below is seen to turn it off.
    ASSERT_TRUE(gSettings[kGeneralSoundEnable].boolValue());
    // The Sound FX row's switch, the page's first row (dump lists the rows' switches last first).
    run("tap 306 106");
    run("wait 0.5");
    EXPECT_FALSE(gSettings[kGeneralSoundEnable].boolValue());
    run("screenshot " + shots + "general.png");

    // The barometer's unit list, type 32, opened over the General page. Its titles run hPa, mbar,
    // mmHg, Torr, psi, atm, inHg, so "inHg" is row 6.
    NotificationCenter::defaultCenter().post(kNotifyOpenUnitPicker, Value{{"pickerType", 32}, {"title", "Unit"}});
    run("wait 1");
    run("expect \"inHg\"");
    run("screenshot " + shots + "picker.png");
    run("tap-view \"inHg\"");
    run("wait 1");
    EXPECT_EQ(gSettings[kSettingBarometerUnit], Value(6));
    // The picker closed on its choice, leaving General on top.
    EXPECT_NE(head<GeneralSettingsView>(), nullptr);  // the choice went back a page

    run("tap-view \"Done\"");
    run("wait 1");
    EXPECT_EQ(app()->settingsViewController(), nullptr);
    // Done wrote both changes, the unit from the picker and the switch from the General page, to
    // the settings file.
    EXPECT_EQ(settingsOnDisk()[kSettingBarometerUnit], Value(6));
    EXPECT_EQ(settingsOnDisk()[kGeneralSoundEnable], Value(false));
    run("screenshot " + shots + "back.png");
    View* tool = app()->toolView(kToolBarometer);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisibleInWindow());
}

}  // namespace
