// Popup panels, the custom alert and the keypad, driven through the window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Common/ActionView.h"
#include "Common/CustomAlertView.h"
#include "Common/NumpadView.h"
#include "WidgetTestSupport.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "tests/support/TestNames.h"

using namespace widgets;

namespace {

// A plain bubble: K = 10, no arrow marks needed beyond the corner, inset 6.
ImagePtr plainBubble() {
    PixelCanvas c(50, 50);
    c.fill(1, 1, 48, 48, Pixel{30, 30, 30, 230});
    for (int x = 11; x < 15; ++x) c.set(x, 0, kMark);
    for (int x = 35; x < 39; ++x) c.set(x, 0, kMark);
    c.set(7, 49, kMark);
    return c.image();
}

class PopupTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The tablet reads the _2x files (at this 1x screen, decoded at scale 1).
        const int caps[4] = {6, 6, 6, 6}, content[4] = {4, 4, 4, 4};
        for (const char* k : {"1x", "2x"}) {
            writeImage(std::string("tooltip_background_") + k + ".png", plainBubble());
            writeImage(std::string("button_general_") + k + ".png", Image::solid(Size(60, 40), Color(0.3, 0.3, 0.3, 1), 1));
            writeImage(std::string("button_keyboard_ninepatch_") + k + ".png",
                       ninePatch(40, 30, Pixel{80, 80, 80, 255}, caps, content));
        }
    }
};

struct ActionRecorder : ActionViewDelegate {
    void actionView(ActionView*, int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Action panel

TEST_F(PopupTest, ActionPanelLaysOutItsButtonsAndReports) {
    auto panel = make<ActionView>(Rect(0, 0, 320, 480), 20, 20, Point(160, 100), ActionView::getStandardActionTitles());
    ASSERT_TRUE(panel);
    ActionRecorder rec;
    panel->setDelegate(&rec);
    stageView()->addSubview(panel);
    UIBorderView* bubble = panel->borderView();
    EXPECT_EQ(bubble->frame(), Rect(20, 100, 280, 10 + 3 * 40 + 2 * 8 + 10));
    EXPECT_FLOAT_EQ(bubble->getAnchorPos(), 0.5f);
    EXPECT_EQ(bubble->getAnchorType(), 2);
    for (int i = 0; i < 3; ++i) {
        View* b = bubble->viewWithTag(i + 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->frame(), Rect(10, 10 + i * 48, 320 - 20 - 20 - 20, 40));
    }
    EXPECT_EQ(static_cast<Button*>(bubble->viewWithTag(3))->currentTitle(), "Close");

    tap(centerOf(*bubble->viewWithTag(2)));
    tap(Point(160, 400));                   // the backdrop: the last id
    tap(Point(160, 100 + 10 + 40 + 4));     // between two buttons: nothing
    EXPECT_EQ(rec.ids, (std::vector<int>{1, 2}));
}

TEST_F(PopupTest, EmptyActionPanelIsACornerHighAndReportsMinusOne) {
    gIsIpad = true;
    auto panel = make<ActionView>(Rect(0, 0, 320, 480), 0, 0, Point(80, 50), std::vector<std::string>{});
    ActionRecorder rec;
    panel->setDelegate(&rec);
    stageView()->addSubview(panel);
    EXPECT_EQ(panel->borderView()->frame().height(), 10);
    EXPECT_TRUE(panel->backgroundColor().isClear());
    EXPECT_FLOAT_EQ(panel->borderView()->getAnchorPos(), 0.25f);
    tap(Point(300, 400));  // clear, yet caught
    EXPECT_EQ(rec.ids, std::vector<int>{-1});
}

TEST_F(PopupTest, APanelIsItsDimmedBackdropAndBubbleAloneNeverABackgroundPicture) {
    // Even a bundle with a "background" picture does not show it behind a panel.
    for (const char* k : {"1x", "2x"})
        writeImage(std::string("background_") + k + ".png", Image::solid(Size(320, 480), Color::red(), 1));
    auto panel = make<ActionView>(Rect(0, 0, 320, 480), 20, 20, Point(160, 100), ActionView::getStandardActionTitles());
    ASSERT_TRUE(panel);
    stageView()->setBackgroundColor(Color::white(1, 1));
    stageView()->addSubview(panel);
    const ImagePtr frame = window->render();
    // Black at 0.4 over white: 153 grey, no red.
    const Image::Pixel backdrop = frame->pixel(160, 400);
    EXPECT_NEAR(backdrop.r, 153, 2);
    EXPECT_NEAR(backdrop.g, 153, 2);
    EXPECT_EQ(backdrop.r, backdrop.g);
}

// ---------------------------------------------------------------------------------------------
// Custom alert

namespace {

// Each call with the alert's state: a click while the alert is still shown, a dismissal once
// it has faded out.
struct AlertRecorder : CustomAlertViewDelegate {
    void alertViewClickedButton(CustomAlertView* alert, int index) override {
        calls.push_back(stringWithFormat("clicked %d alpha %.1f", index, alert->view()->presentationAlpha()));
    }
    void alertView(CustomAlertView* alert, int index) override {
        indices.push_back(index);
        calls.push_back(stringWithFormat("dismissed %d alpha %.1f", index, alert->view()->presentationAlpha()));
    }
    std::vector<int> indices;
    std::vector<std::string> calls;
};

// Implements the operation but does not declare the protocol.
struct Undeclared {
    virtual ~Undeclared() = default;
    virtual void alertView(CustomAlertView*, int index) { indices.push_back(index); }
    std::vector<int> indices;
};

}  // namespace

TEST_F(PopupTest, AlertBoxHeightAndButtonPlaces) {
    auto alert = CustomAlertView::alertWith("Reset the calibration?", {"OK", "Cancel"});
    ASSERT_TRUE(alert);
    UIBorderView* box = alert->alertBox();
    const double M = 16, B = 8, bh = 38, W = 200;
    const double labelBottom = alert->messageLabel()->frame().maxY();
    EXPECT_EQ(alert->messageLabel()->frame().y(), 20);
    EXPECT_LE(alert->messageLabel()->frame().width(), W - 2 * M);
    EXPECT_DOUBLE_EQ(box->frame().height(), M + labelBottom + M + 2 * (B + bh) - B);
    EXPECT_EQ(box->frame().width(), W);
    EXPECT_EQ(box->frame().x(), 60);
    EXPECT_EQ(box->frame().y(), std::round((480 - box->frame().height()) / 2));
    for (int i = 0; i < 2; ++i) {
        View* b = box->viewWithTag(1000 + i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->frame(), Rect(10, std::trunc(M + labelBottom) + i * (B + bh), W - 20, bh));
    }
    EXPECT_TRUE(alert->view()->isHidden());
    // In the window's front layer, over the whole stage and whatever comes over it later.
    EXPECT_EQ(alert->view()->superview(), window.get());
    EXPECT_TRUE(window->isOverlay(alert->view()));
    EXPECT_EQ(alert->view()->frame(), window->bounds());

    gIsIpad = true;
    auto tablet = CustomAlertView::alertWith("Reset the calibration?", {"OK", "Cancel"});
    EXPECT_DOUBLE_EQ(tablet->alertBox()->frame().height(), box->frame().height() + 5);
}

TEST_F(PopupTest, AlertReportsAfterFadingOutAndLetsItselfGo) {
    AlertRecorder rec;
    std::weak_ptr<CustomAlertView> weak;
    {
        auto alert = CustomAlertView::alertWith("Clear the graph?", {"OK", "Cancel"});
        alert->setDelegate(&rec);
        alert->show();
        weak = alert;
    }  // the caller lets go at once
    ASSERT_FALSE(weak.expired());
    wait(0.3);
    EXPECT_FALSE(weak.lock()->view()->isHidden());
    tap(Point(5, 5));  // the dimmed layer outside the box: nothing
    EXPECT_TRUE(rec.indices.empty());
    tap(centerOf(*weak.lock()->alertBox()->viewWithTag(1001)));
    EXPECT_TRUE(rec.indices.empty());  // only after the fade-out
    // The tap itself is told at once, before the fade has begun to show.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"clicked 1 alpha 1.0"});
    wait(0.3);
    EXPECT_EQ(rec.indices, std::vector<int>{1});
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"clicked 1 alpha 1.0", "dismissed 1 alpha 0.0"}));
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(stageView()->subviews().size(), 0u);
}

TEST_F(PopupTest, ASecondTapWhileFadingNeitherReportsNorReleasesAgain) {
    AlertRecorder rec;
    auto alert = CustomAlertView::alertWith("Delete?", {"OK", "Cancel"});
    alert->setDelegate(&rec);
    alert->show();
    wait(0.3);
    auto* ok = static_cast<Button*>(alert->alertBox()->viewWithTag(1000));
    auto* cancel = static_cast<Button*>(alert->alertBox()->viewWithTag(1001));
    alert->dismiss(cancel);
    wait(0.05);
    alert->dismiss(ok);
    wait(0.5);
    RunLoop::main().runPending();
    EXPECT_EQ(rec.indices, std::vector<int>{1});
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"clicked 1 alpha 1.0", "dismissed 1 alpha 0.0"}));
    EXPECT_EQ(alert->clickedIndex(), 1);
    EXPECT_FALSE(alert->isShown());
    EXPECT_EQ(alert.use_count(), 1);  // only this test holds it now
}

// Closing the program with an alert up: nothing can dismiss it any more, so it must not keep
// itself alive past its window (nor tell its delegate of a choice nobody made).
TEST_F(PopupTest, AnAlertLetsGoWhenItsWindowGoesAway) {
    AlertRecorder rec;
    std::weak_ptr<CustomAlertView> weak;
    {
        auto alert = CustomAlertView::alertWith("Reset?", {"OK", "Cancel"});
        alert->setDelegate(&rec);
        alert->show();
        weak = alert;
    }
    wait(0.3);
    ASSERT_FALSE(weak.expired());
    window.reset();
    stage.reset();
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(PopupTest, AnUndeclaredDelegateIsNotTold) {
    Undeclared d;
    std::weak_ptr<CustomAlertView> weak;
    {
        auto alert = CustomAlertView::alertWith("No mail account", {"OK"});
        alert->setDelegate(&d);
        EXPECT_EQ(alert->delegate(), nullptr);
        alert->show();
        weak = alert;
    }
    wait(0.3);
    tap(centerOf(*weak.lock()->alertBox()->viewWithTag(1000)));
    wait(0.3);
    RunLoop::main().runPending();
    EXPECT_TRUE(d.indices.empty());
    EXPECT_TRUE(weak.expired());
}

// ---------------------------------------------------------------------------------------------
// Keypad

namespace {

struct KeypadRecorder : NumpadViewDelegate {
    void numpad(NumpadView*, const std::string& key) override { keys.push_back(key); }
    void numpadDidClosed() override { ++closed; }
    std::vector<std::string> keys;
    int closed = 0;
};

struct KeyCase {
    int mode;
    std::string title;
    int tag;
    Rect frame;
};

class KeypadGeometry : public PopupTest, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

// Keys 40 x 30. Layout 0 in 320 x 300 with a 20-point top margin: area 320 x 280, gaps
// gv = trunc(130 / 6) = 21, gh = trunc(200 / 4) = 50, x0 = 50, y0 = 41.
// Layout 1 in 320 x 280 without margins: gv = gh = trunc(160 / 5) = 32, x0 = 32, y0 = 32.
TEST_P(KeypadGeometry, KeyFrames) {
    const KeyCase& c = GetParam();
    auto pad = c.mode == 0 ? makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, const Rect&, int, int)>(&NumpadView::initWithMode),
                                                  0, Rect(0, 0, 320, 300), 20, 0)
                           : makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, int, int, int, int)>(&NumpadView::initWithMode),
                                                  c.mode, 320, 280, 0, 0);
    ASSERT_TRUE(pad);
    // Not viewWithTag: the keypad itself answers to tag 0.
    Button* key = nullptr;
    for (const ViewPtr& v : pad->subviews())
        if (v->tag() == c.tag) key = dynamic_cast<Button*>(v.get());
    ASSERT_NE(key, nullptr) << c.title;
    EXPECT_EQ(key->currentTitle(), c.title);
    EXPECT_EQ(key->frame(), c.frame) << c.title;
    EXPECT_EQ(pad->subviews().size(), c.mode == 0 ? 12u : 13u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeypadGeometry,
    ::testing::Values(KeyCase{0, "1", 0, Rect(50, 41, 40, 30)},
                      KeyCase{0, "4", 11, Rect(140, 92, 40, 30)},
                      KeyCase{0, "9", 4, Rect(50, 245, 40, 30)},
                      KeyCase{0, "0", 14, Rect(140, 245, 130, 30)},       // two keys and a gap wide
                      KeyCase{0, "C", 20, Rect(230, 41, 40, 81)},         // two keys and a gap tall
                      KeyCase{0, "Done", 22, Rect(230, 143, 40, 81)},
                      KeyCase{1, "1", 0, Rect(32, 32, 40, 30)},
                      KeyCase{1, "9", 22, Rect(176, 156, 40, 30)},
                      KeyCase{1, "0", 3, Rect(32, 218, 112, 30)},
                      KeyCase{1, ".", 23, Rect(176, 218, 40, 30)},
                      KeyCase{1, "C", 30, Rect(248, 32, 40, 92)},
                      KeyCase{1, "Done", 32, Rect(248, 156, 40, 92)},
                      KeyCase{7, "5", 11, Rect(104, 94, 40, 30)}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        const std::string key = info.param.title == "." ? std::string("Point") : info.param.title;
        return "Mode" + std::to_string(info.param.mode) + "_" + testsupport::testName(key);
    });

namespace {
std::shared_ptr<NumpadView> keypad(int mode, const Rect& r, int top, int bottom) {
    return makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, const Rect&, int, int)>(&NumpadView::initWithMode),
                                mode, r, top, bottom);
}
}  // namespace

TEST_F(PopupTest, KeypadSlidesInReportsKeysAndClosesOnATouchBeside) {
    auto pad = keypad(0, Rect(0, 0, 320, 300), 20, 0);
    KeypadRecorder rec;
    pad->setDelegate(&rec);
    stageView()->addSubview(pad);
    EXPECT_TRUE(pad->isHidden());
    EXPECT_TRUE(pad->show());
    EXPECT_FALSE(pad->show());  // sliding
    EXPECT_FALSE(pad->hide());
    EXPECT_TRUE(pad->isAnimating());
    EXPECT_EQ(pad->frame().y(), 180);  // bottom on the stage's bottom edge
    wait(0.35);
    EXPECT_FALSE(pad->isAnimating());
    EXPECT_FALSE(pad->show());  // already shown

    tap(pad->convertPoint(Point(160, 56), nullptr));     // "2"
    tap(pad->convertPoint(Point(250, 180), nullptr));    // "Done" key
    tap(pad->convertPoint(Point(110, 100), nullptr));    // a gap in the key area: nothing
    tap(pad->convertPoint(Point(160, 10), nullptr));     // the top margin: "Done"
    EXPECT_EQ(rec.keys, (std::vector<std::string>{"2", "Done", "Done"}));
    EXPECT_EQ(sounds("soundfx/beep.mp3").size(), 2u);  // one for each key, none for the touches beside
    EXPECT_FALSE(sounds("soundfx/slide.mp3").empty());

    EXPECT_TRUE(pad->hide());
    EXPECT_EQ(rec.closed, 0);
    wait(0.5);
    EXPECT_TRUE(pad->isHidden());
    EXPECT_EQ(rec.closed, 1);
    EXPECT_FALSE(pad->hide());
}

TEST_F(PopupTest, KeypadSoundSettingIsTakenOnceAtCreation) {
    gSettings.set(kGeneralSoundEnable, Value(false));
    auto pad = keypad(1, Rect(0, 0, 320, 280), 0, 0);
    KeypadRecorder rec;
    pad->setDelegate(&rec);
    stageView()->addSubview(pad);
    gSettings.set(kGeneralSoundEnable, Value(true));
    pad->setTransitionDirection(1);
    pad->setFrame(Rect(37, 50, 320, 280));
    ASSERT_TRUE(pad->show());
    wait(0.35);
    EXPECT_EQ(pad->frame().x(), 0);  // wherever it was placed
    tap(pad->convertPoint(Point(52, 47), nullptr));
    EXPECT_EQ(rec.keys, std::vector<std::string>{"1"});
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("sound play").empty());
    ASSERT_TRUE(pad->hide());
    wait(0.5);
    EXPECT_EQ(pad->frame().x(), -320);
    EXPECT_EQ(rec.closed, 1);
}

// ---------------------------------------------------------------------------------------------
// What a popup, an alert or the keypad covers: a sideways swipe on it is its own, never the
// swipe of the instrument behind that turns a page with it.

namespace {

struct CoverCase {
    const char* name;
    // Shows the piece on the stage; what keeps it alive and the view it covers with.
    std::function<std::pair<std::shared_ptr<void>, View*>(View& stage)> show;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

const CoverCase kCovers[] = {
    {"action_panel",
     [](View& stage) -> std::pair<std::shared_ptr<void>, View*> {
         auto panel = make<ActionView>(Rect(0, 0, 320, 480), 20, 20, Point(160, 100), ActionView::getStandardActionTitles());
         stage.addSubview(panel);
         return {panel, panel->borderView()};
     }},
    {"alert",
     [](View&) -> std::pair<std::shared_ptr<void>, View*> {
         auto alert = CustomAlertView::alertWith("Clear the graph?", {"OK", "Cancel"});
         alert->show();
         return {alert, alert->alertBox()};
     }},
    {"keypad",
     [](View& stage) -> std::pair<std::shared_ptr<void>, View*> {
         auto pad = keypad(0, Rect(0, 0, 320, 300), 20, 0);
         stage.addSubview(pad);
         pad->show();
         return {pad, pad.get()};
     }},
};

class CoveredStage : public PopupTest, public ::testing::WithParamInterface<CoverCase> {};

}  // namespace

TEST_P(CoveredStage, ASwipeOnWhatCoversItNeverTurnsThePageBehind) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    int began = 0;
    pan->addTarget([&](GestureRecognizer* g) { began += g->state() == GestureState::Began; });
    stageView()->addGestureRecognizer(pan);
    auto swipe = [&](Point at) {
        touch(TouchPhase::Began, Point(at.x + 60, at.y));
        for (int i = 1; i <= 6; ++i) {
            wait(0.02);
            touch(TouchPhase::Moved, Point(at.x + 60 - 20 * i, at.y));
        }
        touch(TouchPhase::Ended, Point(at.x - 60, at.y));
    };
    swipe(Point(160, 240));
    ASSERT_EQ(began, 1);

    auto [keep, cover] = GetParam().show(*stageView());
    ASSERT_NE(cover, nullptr);
    wait(0.5);
    swipe(centerOf(*cover));
    EXPECT_EQ(began, 1);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredStage, ::testing::ValuesIn(kCovers), testsupport::nameFrom(&CoverCase::name));
