// Every widget built from the real bundle on a 4.7-inch window, driven with taps on the manual
// clock, and photographed: widgets-screen-*.png in the build folder.
#include <gtest/gtest.h>

#include "Common/ActionView.h"
#include "Common/CellBackgroundView.h"
#include "Common/CustomAlertView.h"
#include "Common/CustomCell.h"
#include "Common/HoleScreenView.h"
#include "Common/NumpadView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsCellImages.h"
#include "Common/UICustomPageControl.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "Common/UIView_Settings.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "WidgetTestSupport.h"

using namespace widgets;

namespace {

// Hands the fixture's window to anything that asks the global app delegate for the main window;
// the pointer is not owned, so it is set only after the window exists and stays valid only while
// the fixture's shared_ptr holds the window.
class ScreenShell : public AppDelegateInterface {
public:
    Window* getMainWindow() override { return window; }
    Window* window = nullptr;
};

// The root controller's view is the 375 x 667 stage, the same size as the window and screen set in
// SetUp, painted with the tiled canvas picture so the photographs show the widgets over that
// backdrop.
class Stage : public ViewController {
public:
    void loadView() override {
        auto v = make<View>(Rect(0, 0, 375, 667));
        v->setBackgroundColor(Color::patternImage(loadImageWithName("tile_canvas.png")));
        setView(v);
    }
};

// One object serves as delegate for the action panel, the keypad and the alert, each callback
// appending to its own list so a test can compare exact sequences; closed counts keypad closings.
struct Recorder : ActionViewDelegate, NumpadViewDelegate, CustomAlertViewDelegate {
    void actionView(ActionView*, int id) override { actions.push_back(id); }
    void numpad(NumpadView*, const std::string& key) override { keys.push_back(key); }
    void numpadDidClosed() override { ++closed; }
    void alertView(CustomAlertView*, int index) override { alerts.push_back(index); }
    std::vector<int> actions, alerts;
    std::vector<std::string> keys;
    int closed = 0;
};

// A settings page with two sections of one and three rows; the counts go into sectionRows before
// initSubviews wires the table to this page.
class Page : public UIView_Settings {
public:
    bool initWithFrame(const Rect& frame) override {
        if (!UIView_Settings::initWithFrame(frame)) return false;
        sectionRows[0] = 1;
        sectionRows[1] = 3;
        initSubviews();
        return true;
    }
    void initSubviews() override {
        // The base call runs first because mSettingsTable is used only after it.
        UIView_Settings::initSubviews();
        mSettingsTable->setDelegate(this);
        mSettingsTable->setDataSource(this);
    }
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    // rowPosition's result indexes kCellPosition, which turns it into the cell's own numbering;
    // for example a result of 0 becomes 1, a top cell. The second row of the second section also
    // gets the check mark.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        auto cell = make<CustomCell>(TableViewCellStyle::Value1, "row");
        // The cell's own numbering: 0 single, 1 top, 2 bottom, 3 middle.
        static const int kCellPosition[4] = {1, 3, 2, 0};
        cell->cellBackground()->setPosition(kCellPosition[rowPosition(ip.row, sectionRows[ip.section])]);
        cell->selectedCellBackground()->setPosition(kCellPosition[rowPosition(ip.row, sectionRows[ip.section])]);
        cell->textLabel()->setText(ip.section == 0 ? "Sound" : "Unit " + std::to_string(ip.row + 1));
        cell->textLabel()->setTextColor(Color::whiteColor());
        cell->setBackgroundColor(Color::clear());
        if (ip.section == 1 && ip.row == 1) cell->setCheckMark();
        return cell;
    }
};

// Builds every widget from the real bundle at scale 2; unlike WidgetTest, nothing is written into
// the bundle here.
class WidgetScreenTest : public ::testing::Test {
protected:
    // The skip comes before any global state is touched. The clock is installed before anything
    // can schedule on the loop, and the bundle path is set before the image cache is cleared and
    // the fonts are registered. gDimens keeps what resetGlobals left it if the plist can't be
    // read, and sound starts off.
    void SetUp() override {
        const std::string bundle = testsupport::bundleDir();
        if (!Files::exists(Files::appendingPathComponent(bundle, "tooltip_background_2x.png")))
            GTEST_SKIP() << "the bundle is not built";
        Log::setQuiet(true);
        resetGlobals();
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        Paths::setBundle(bundle);
        clearImageCache();
        Font::registerFontsIn(Files::appendingPathComponent(bundle, "fonts"));
        Screen::main().setBounds(Size(375, 667));
        Screen::main().setScale(2);
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone7,2", "iPhone", 2.0}; });
        if (auto d = PropertyList::read(Paths::bundleResource("dimens-iPhone6", "plist"))) gDimens = *d;
        gSettings = Value{{kGeneralSoundEnable, Value(false)}};
        window = make<Window>(Rect(0, 0, 375, 667));
        window->setBackgroundColor(Color::black());
        stage = make<Stage>();
        window->setRootViewController(stage);
        window->makeKeyAndVisible();
        shell = std::make_shared<ScreenShell>();
        shell->window = window.get();
        gAppDelegate = shell;
    }
    // The cell pictures from createSettingsCellImages are released first. The window goes before
    // the stage, and runPending then lets work queued by their teardown run before the loop is
    // reset.
    void TearDown() override {
        releaseSettingsCellImages();
        window.reset();
        stage.reset();
        RunLoop::main().runPending();
        RunLoop::main().reset();
        Application::shared().reset();
        UIDeviceHardware::setFactsSource(nullptr);
        clearImageCache();
        resetGlobals();
    }
    // Runs the main loop for s seconds on the manual clock, so fades, slides and timers advance
    // without real waiting.
    void wait(double s) { RunLoop::main().runFor(s); }
    // Began and Ended go to one point at the same clock time, pointer 1, and each is followed by
    // runPending so its handlers finish before the next phase arrives.
    void tap(Point p) {
        window->sendTouch(TouchPhase::Began, p, clock->now(), 1);
        RunLoop::main().runPending();
        window->sendTouch(TouchPhase::Ended, p, clock->now(), 1);
        RunLoop::main().runPending();
    }
    // This version leaves out the bounds origin, so it gives the true centre only when the bounds
    // start at 0,0.
    Point centerOf(const View& v) const {
        const Rect b = v.bounds();
        return v.convertPoint(Point(b.width() / 2, b.height() / 2), nullptr);
    }
    // The width check follows from the setup: 375 points at scale 2 gives 750 pixels.
    void shoot(const std::string& name) {
        ImagePtr frame = window->render();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixelWidth(), 750);
        const std::string path = std::string(TALLYRIG_BINARY_DIR) + "/widgets-screen-" + name + ".png";
        EXPECT_TRUE(frame->writePNG(path));
    }
    View* stageView() { return stage->view(); }
    // A right-aligned blue readout label in the 22-point digit font.
    std::shared_ptr<Label> ledLabel(const std::string& text, const Rect& r) {
        auto l = make<Label>(r);
        l->setText(text);
        l->setFont(Font("DSEG7 Classic", 22));
        l->setTextColor(Color::rgb255(109, 160, 226));
        l->setTextAlignment(TextAlignment::Right);
        return l;
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<Stage> stage;
    std::shared_ptr<ScreenShell> shell;
    Recorder rec;
};

}  // namespace

TEST_F(WidgetScreenTest, ReadoutsBubbleControlsRowsAndActionPanel) {
    View* s = stageView();
    auto dots = make<DotHoleScreenView>(Rect(20, 30, 200, 70));
    const NinePatchSizes c = dots->getContentSizes();
    // The label is inset by the nine-patch content sizes: with c[0] = 10 and c[1] = 20 it would be
    // Rect(10, 10, 180, 50).
    dots->addSubview(ledLabel("123.4", Rect(c[0], c[1] / 2, 200 - 2 * c[0], 70 - c[1])));
    s->addSubview(dots);
    auto led = make<LedScreenView>(Rect(235, 30, 120, 70));
    led->addSubview(ledLabel("88", Rect(10, 12, 100, 46)));
    s->addSubview(led);
    auto hole = make<HoleScreenView>(Rect(20, 110, 335, 40));
    s->addSubview(hole);

    auto bubble = make<UIBorderView>(Rect(0, 0, 180, 70), static_cast<int>(UIBorderView::kAnchorTop), 0.3f);
    s->addSubview(bubble);
    bubble->setAnchorPosition(Point(80, 160));

    auto sw = make<UICustomSwitch>(Rect(240, 170, 0, 0));
    s->addSubview(sw);
    int switched = 0;
    sw->addTarget(ControlEvent::ValueChanged, [&](Control*) { ++switched; });
    auto slider = make<UICustomSlider>(Rect(205, 205, 160, 40), false);
    slider->setValue(0.6f);
    s->addSubview(slider);
    auto strip = make<QXMultiStateButton>(Rect(30, 250, 40, 20));
    strip->setBackgroundImage(loadImageWithName("button_alarm_on.png"), 2);
    s->addSubview(strip);
    auto twoState = make<Button>(Rect(80, 250, 40, 20));
    setBackgroundImage(*twoState, loadImageWithName("button_calibration.png"));
    s->addSubview(twoState);
    auto pages = make<UICustomPageControl>(Rect(140, 250, 0, 0));
    pages->setNumberOfPages(3);
    pages->setCurrentPage(1);
    s->addSubview(pages);

    const double rowH = 44;
    // Four stacked 44-point rows starting at y 285 end at 285 + 4 × 44 = 461; the positions give
    // top, two middles and bottom.
    const int positions[4] = {CellBackgroundView::kTop, CellBackgroundView::kMiddle, CellBackgroundView::kMiddle,
                              CellBackgroundView::kBottom};
    for (int i = 0; i < 4; ++i) {
        auto row = make<CellBackgroundView>(Rect(20, 285 + i * rowH, 335, rowH), i == 1);
        row->setPosition(positions[i]);
        s->addSubview(row);
    }

    // The switch is checked only after the wait, once its change has run on the clock.
    tap(centerOf(*sw));
    wait(0.3);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(switched, 1);
    strip->setState(1);

    // The panel spans the whole stage with 40-point side margins, and its bubble points at (187,
    // 470).
    auto panel = make<ActionView>(Rect(0, 0, 375, 667), 40, 40, Point(187, 470), ActionView::getStandardActionTitles());
    panel->setDelegate(&rec);
    s->addSubview(panel);
    wait(0.1);
    shoot("widgets");

    // The button tagged 2 reports id 1. A tap on the backdrop at (20, 20) reports the last id, 2,
    // for the three standard titles.
    tap(centerOf(*panel->borderView()->viewWithTag(2)));
    tap(Point(20, 20));
    EXPECT_EQ(rec.actions, (std::vector<int>{1, 2}));
}

TEST_F(WidgetScreenTest, SettingsPageWithKeypadAndAlert) {
    // Built before the page because its cells use them; TearDown releases them.
    createSettingsCellImages();
    auto page = make<Page>(Rect(0, 0, 375, 667));
    stageView()->addSubview(page);
    // Lays out the table now so its rows exist before the keypad and the photograph.
    page->layoutIfNeeded();

    auto pad = makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, const Rect&, int, int)>(&NumpadView::initWithMode),
                                    0, Rect(0, 0, 375, 340), 40, 0);
    pad->setDelegate(&rec);
    stageView()->addSubview(pad);
    ASSERT_TRUE(pad->show());
    wait(0.4);
    // Direct subviews are searched because the keypad itself answers to tag 0. Tags 0, 11 and 14
    // are "1", "4" and "0" in layout 0.
    for (int tag : {0, 11, 14}) {
        for (const ViewPtr& v : pad->subviews())
            if (v->tag() == tag) tap(centerOf(*v));
    }
    // Once shown, the pad's bottom sits on the stage's bottom, so its top is at 667 − 340 = 327
    // and its 40-point margin covers y 327 to 367; y 340 falls in the margin and reports "Done".
    tap(Point(187, 340));  // the top margin: "Done"
    EXPECT_EQ(rec.keys, (std::vector<std::string>{"1", "4", "0", "Done"}));
    shoot("settings-keypad");

    auto alert = CustomAlertView::alertWith("Reset the plumb bob calibration?", {"OK", "Cancel"});
    alert->setDelegate(&rec);
    alert->show();
    std::weak_ptr<CustomAlertView> weak = alert;
    // The local reference is dropped so that only the shown alert keeps itself alive; the weak
    // pointer later proves it let go after the dismissal.
    alert.reset();
    wait(0.5);
    shoot("alert");
    // Tag 1000 is the first button, so the delegate gets index 0 once the fade has ended.
    tap(centerOf(*weak.lock()->alertBox()->viewWithTag(1000)));
    wait(0.5);
    RunLoop::main().runPending();
    EXPECT_EQ(rec.alerts, std::vector<int>{0});
    EXPECT_TRUE(weak.expired());
    // hide succeeds because the pad is fully shown; the close is reported only after the slide, so
    // the count is read after the wait.
    ASSERT_TRUE(pad->hide());
    wait(0.5);
    EXPECT_EQ(rec.closed, 1);
}
