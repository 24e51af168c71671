/*
 * Checks the platform's covering pieces (the progress overlay, the share sheet, the alert and the
 * mail sheet) and the window's overlay layer, all on the fixture's manual clock. The plain tests
 * follow one piece through showing, blocking touches and going away. They read the results through
 * completion callbacks and through the shared event log, which is cleared before each test. Two
 * parameterised suites run a table of cases through one test body. In one, each way of covering a
 * screen must keep a swipe from the recognisers behind it; in the other, each way of bringing a
 * screen over the window must leave an overlay frontmost and drawn.
 */
#include <functional>
#include <string>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/MailComposer.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

class OverlaysTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Cleared after the base set-up so "share" lines from earlier tests never count in this
        // test's log assertions.
        EventLog::shared().clear();
    }
};

TEST_F(OverlaysTest, ProgressOverlayShowsBlocksTouchesAndGoesAfterTheDelay) {
    auto screen = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(screen);
    int taps = 0;
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(100, 100, 100, 40));
    button->addTarget(ControlEvent::TouchUpInside, [&](Control*) { ++taps; });
    screen->addSubview(button);

    auto hud = ProgressHUD::showHUDAddedTo(screen.get(), true);
    ASSERT_NE(hud, nullptr);
    hud->setLabelText("Waiting...");
    EXPECT_EQ(ProgressHUD::HUDForView(screen.get()), hud.get());
    EXPECT_TRUE(hud->isShowing());
    // (150, 120) lies inside the button's frame (100..200 by 100..140), so only the overlay can
    // keep the tap from the button.
    tap(Point(150, 120));
    EXPECT_EQ(taps, 0);  // the overlay takes it

    bool completed = false;
    hud->completionBlock = [&] { completed = true; };
    hud->setLabelText("Done");
    // Delay 0.25 s, then the fade. At 0.2 s the delay has not run out, so the overlay is still
    // attached. The next wait brings the total to 0.35 + kFade, which is past 0.25 + kFade.
    hud->hide(true, 0.25);
    wait(0.2);
    EXPECT_EQ(hud->superview(), screen.get());
    wait(0.1 + ProgressHUD::kFade + 0.05);
    EXPECT_TRUE(completed);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(ProgressHUD::HUDForView(screen.get()), nullptr);
    tap(Point(150, 120));
    EXPECT_EQ(taps, 1);
    // With the overlay gone there is nothing to hide, so this reports false.
    EXPECT_FALSE(ProgressHUD::hideHUDForView(screen.get(), false));
}

TEST_F(OverlaysTest, ShowCancelsAPendingHide) {
    auto screen = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(screen);
    auto hud = ProgressHUD::showHUDAddedTo(screen.get(), false);
    // The hide falls due at 0.5 s. Showing again at 0.2 s must cancel it, and the 1 s wait runs
    // well past that deadline to prove it.
    hud->hide(false, 0.5);
    wait(0.2);
    hud->show(false);
    wait(1);
    EXPECT_EQ(hud->superview(), screen.get());
    EXPECT_TRUE(hud->isShowing());
    // A custom view with a text takes the box; the box stays at least square.
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(make<View>(Rect(0, 0, 1, 1)));
    hud->setLabelText("Share successful!");
    // The 1 x 1 custom view adds almost nothing, so the label text sets the box width; the box
    // must still be centred on the 320-wide screen, at midX 160.
    Rect box = hud->boxRect();
    EXPECT_GE(box.width(), box.height());
    EXPECT_NEAR(box.midX(), 160, 0.5);
}

TEST_F(OverlaysTest, ShareSheetRecordsItemsAndCancels) {
    auto sheet = std::make_shared<ActivitySheet>();
    ASSERT_TRUE(sheet->initWithActivityItems({ActivityItem::withText("Look at this awesome application:\n"),
                                              ActivityItem::withURL("https://example.org/app"),
                                              ActivityItem::withImage(Image::solid(Size(40, 30), Color::red()))}));
    // The excluded types must be missing from availableActivities, while SaveToCameraRoll must
    // still be offered exactly once.
    sheet->excludedActivityTypes = {ActivityType::Print, ActivityType::AssignToContact, ActivityType::Mail};
    sheet->setValueForKey("Tallyrig v2.0", "subject");
    std::string doneType = "unset";
    bool doneFlag = true;
    sheet->completionHandler = [&](const std::string& t, bool c) { doneType = t; doneFlag = c; };

    auto acts = sheet->availableActivities();
    EXPECT_EQ(std::count(acts.begin(), acts.end(), ActivityType::Mail), 0);
    EXPECT_EQ(std::count(acts.begin(), acts.end(), ActivityType::Print), 0);
    EXPECT_EQ(std::count(acts.begin(), acts.end(), ActivityType::SaveToCameraRoll), 1);

    View* v = sheet->view();
    // Once the view is attached, the log must hold exactly one "share" line, carrying the items
    // and the subject set through setValueForKey.
    window->addSubview(v->sharedFromThis());
    auto lines = EventLog::shared().textsWithPrefix("share");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "share text=\"Look at this awesome application:\\n\" url=\"https://example.org/app\" "
                        "image=40x30 subject=\"Tallyrig v2.0\"");

    // The sheet is views: a "Cancel" button among them.
    Button* cancel = nullptr;
    // Searches depth first through every subview; if several buttons are titled "Cancel", the last
    // one visited wins.
    std::function<void(View*)> find = [&](View* x) {
        if (auto* b = dynamic_cast<Button*>(x); b && b->currentTitle() == "Cancel") cancel = b;
        for (auto& s : x->subviews()) find(s.get());
    };
    find(v);
    ASSERT_NE(cancel, nullptr);
    // Fires the action directly, without touches. Cancelling must report an empty type and false,
    // log "share cancelled" and detach the view.
    cancel->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(doneType, "");
    EXPECT_FALSE(doneFlag);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").back(), "share cancelled");
    EXPECT_EQ(v->superview(), nullptr);
    // A second finish does nothing.
    sheet->performActivity(ActivityType::CopyToPasteboard);
    // doneType stays empty rather than becoming CopyToPasteboard, so the handler was not called a
    // second time.
    EXPECT_EQ(doneType, "");
}

TEST_F(OverlaysTest, ShareSheetPresentedFromAController) {
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    auto sheet = std::make_shared<ActivitySheet>();
    ASSERT_TRUE(sheet->initWithActivityItems({ActivityItem::withText("hi")}));
    bool completed = false;
    std::string type;
    sheet->completionHandler = [&](const std::string& t, bool c) { type = t; completed = c; };
    root->presentModalViewController(sheet, false);
    // Lets the unanimated presentation settle on the run loop before the log is checked for its
    // one "share" line.
    wait(0.5);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").size(), 1u);
    sheet->performActivity(ActivityType::CopyToPasteboard);
    wait(0.5);
    EXPECT_TRUE(completed);
    EXPECT_EQ(type, ActivityType::CopyToPasteboard);
    // Completing an activity also dismisses the sheet from the root controller and logs the
    // activity type.
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").back(), "share done CopyToPasteboard");
}

// ---- What covers the screen keeps its touches ----

// Each of the platform's sheets, alerts and overlays, shown its own way over a screen whose
// recogniser turns pages on a sideways swipe: a swipe on it never reaches that recogniser.
struct CoverCase {
    // Used by PrintTo and by nameFrom to give each instantiated test its readable name.
    const char* name;
    // Shows the piece over `screen`; what keeps it alive, and the view that covers.
    std::function<std::pair<std::shared_ptr<void>, View*>(Window&, View& screen)> show;
};
// Lets gtest print a case by its name instead of by the struct's bytes.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoveredScreen : public OverlaysTest, public ::testing::WithParamInterface<CoverCase> {
protected:
    void TearDown() override {
        OverlaysTest::TearDown();
        // Undoes the test's Paths::setHome, so the next test does not start with this test's
        // temporary home.
        Paths::setHome("");
    }
    testsupport::TempDir home;
};

// Each show returns the piece as a type-erased shared_ptr, which keeps it alive for the rest of
// the test, and the view to swipe on.
const CoverCase kCovers[] = {
    {"progress_overlay",
     [](Window&, View& screen) -> std::pair<std::shared_ptr<void>, View*> {
         // Added without animation, straight onto the screen view rather than the window.
         auto hud = ProgressHUD::showHUDAddedTo(&screen, false);
         return {hud, hud.get()};
     }},
    {"alert",
     [](Window&, View&) -> std::pair<std::shared_ptr<void>, View*> {
         auto alert = make<AlertView>(Rect());
         alert->initWithTitle("Warning!", "Something happened.", "Close");
         alert->show();
         return {alert, alert.get()};
     }},
    {"mail_sheet",
     [](Window&, View&) -> std::pair<std::shared_ptr<void>, View*> {
         auto mail = std::make_shared<MailComposeViewController>();
         mail->setSubject("Tallyrig data");
         mail->presentOverKeyWindow();
         return {mail, mail->view()};
     }},
    {"share_sheet",
     [](Window& window, View&) -> std::pair<std::shared_ptr<void>, View*> {
         auto sheet = std::make_shared<ActivitySheet>();
         sheet->initWithActivityItems({ActivityItem::withText("hi")});
         // Needs a root view controller. The test sets one on the window before calling show, so
         // this call must come after that.
         window.rootViewController()->presentModalViewController(sheet, false);
         return {sheet, sheet->view()};
     }},
};

TEST_P(CoveredScreen, ASwipeOnWhatCoversItNeverReachesItsRecogniser) {
    Paths::setHome(home.path());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    View* screen = root->view();
    auto pan = std::make_shared<PanGestureRecognizer>();
    int began = 0;
    // The bool adds 0 or 1, so only transitions into Began are counted, not every callback.
    pan->addTarget([&](GestureRecognizer* g) { began += g->state() == GestureState::Began; });
    screen->addGestureRecognizer(pan);
    // Alerts and sheets go over the window itself: a recogniser of the window stands behind them.
    auto windowPan = std::make_shared<PanGestureRecognizer>();
    int windowBegan = 0;
    windowPan->addTarget([&](GestureRecognizer* g) { windowBegan += g->state() == GestureState::Began; });
    window->addGestureRecognizer(windowPan);
    // Before anything covers the screen, a 200-point leftward swipe must start each recogniser
    // once. Unchanged counts later therefore mean the cover kept the touch, not that the swipe was
    // too weak.
    drag(Point(260, 240), Point(60, 240), 0.2);
    ASSERT_EQ(began, 1);
    ASSERT_EQ(windowBegan, 1);

    // `keep` holds the piece until the test ends. Releasing it early could take the cover down
    // before the swipe.
    auto [keep, cover] = GetParam().show(*window, *screen);
    ASSERT_NE(cover, nullptr);
    // Gives any show animation a full second to finish before the cover's place is measured.
    wait(1);
    // Converting to nullptr gives window coordinates, so the swipe runs 200 points leftward
    // through the cover's centre.
    const Rect r = cover->convertRect(cover->bounds(), nullptr);
    const Point middle(r.midX(), r.midY());
    drag(Point(middle.x + 100, middle.y), Point(middle.x - 100, middle.y), 0.2);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(windowBegan, 1);
}

INSTANTIATE_TEST_SUITE_P(Covers, CoveredScreen, ::testing::ValuesIn(kCovers), testsupport::nameFrom(&CoverCase::name));

// ---- The front layer ----

// What may come over the screen after an alert went up: each is opaque and fills the window.
struct LaterCase {
    const char* name;
    // Brings a screen over the window in its own way and returns whatever keeps it alive.
    std::function<std::shared_ptr<void>(Window&, ViewController& root)> come;
};
void PrintTo(const LaterCase& c, std::ostream* os) { *os << c.name; }

// A solid blue view, so anything drawn in front of the red box would change the sampled pixels.
std::shared_ptr<View> opaqueScreen(const Rect& r) {
    auto v = make<View>(r);
    v->setBackgroundColor(Color::blue());
    return v;
}

const LaterCase kLater[] = {
    {"screen_added_to_the_window",
     [](Window& w, ViewController&) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         w.addSubview(v);
         return v;
     }},
    {"screen_inserted_at_the_end",
     [](Window& w, ViewController&) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         // The index 99 is larger than this test's subview count, which is the root view plus the
         // overlay layer.
         w.insertSubview(v, 99);
         return v;
     }},
    {"screen_brought_to_the_front",
     [](Window& w, ViewController&) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         w.insertSubview(v, 0);
         // The view starts at the back and is then raised explicitly. Even so, the overlay layer
         // must stay last.
         w.bringSubviewToFront(v.get());
         return v;
     }},
    {"screens_exchanged",
     [](Window& w, ViewController&) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         w.insertSubview(v, 0);
         // Swaps the new view from index 0 into the last slot, where the overlay layer was.
         w.exchangeSubviewAtIndex(0, long(w.subviews().size()) - 1);
         return v;
     }},
    {"screen_on_the_stage",
     [](Window& w, ViewController& root) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         root.view()->addSubview(v);
         return v;
     }},
    {"stage_flipped_to_a_screen",
     [](Window& w, ViewController& root) -> std::shared_ptr<void> {
         auto v = opaqueScreen(w.bounds());
         View::beginAnimations("flip");
         View::setAnimationDuration(0.5);
         // A 0.5 s flip of the root view. The test's checks, spread over 0.8 s, sample it during
         // and after the animation.
         View::setAnimationTransition(AnimationTransition::FlipFromLeft, root.view(), true);
         root.view()->addSubview(v);
         View::commitAnimations();
         return v;
     }},
    {"modal_screen_presented",
     [](Window&, ViewController& root) -> std::shared_ptr<void> {
         auto modal = std::make_shared<ViewController>();
         modal->view()->setBackgroundColor(Color::blue());
         // An animated presentation, so the modal view moves over the screen while the checks run.
         root.presentModalViewController(modal, true);
         return modal;
     }},
};

class FrontLayer : public OverlaysTest, public ::testing::WithParamInterface<LaterCase> {};

// A red box in the front layer, then something opaque comes over the screen its own way: the box
// is seen and drawn, whole and unturned, all along and after.
TEST_P(FrontLayer, AnOverlayStaysInFrontOfWhatComesLater) {
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    root->view()->setBackgroundColor(Color::green());
    auto layer = make<View>(window->bounds());
    auto box = make<View>(Rect(110, 200, 100, 80));
    box->setBackgroundColor(Color::red());
    layer->addSubview(box);
    // Put into the window's front layer. The test then checks that it stays the window's last
    // subview whatever comes later.
    window->addOverlay(layer);

    auto later = GetParam().come(*window, *root);
    // Nine checks, 0.1 s apart, cover 0 to 0.8 s: through the 0.5 s animations and after them.
    for (int step = 0; step <= 8; ++step) {
        EXPECT_EQ(window->subviews().back().get(), layer.get()) << step;
        EXPECT_TRUE(window->isSeen(box.get())) << step;
        const ImagePtr frame = window->render();
        ASSERT_NE(frame, nullptr);
        // Converts points to the rendered image's pixels, so the samples hit the same spots at any
        // window scale.
        const double s = window->scale();
        // Two points sit 2 points inside the box's opposite corners (110..210 by 200..280) and one
        // at its centre. All three must be opaque red, so a shrunken, turned or covered box fails.
        for (const Point& p : {Point(112, 202), Point(160, 240), Point(208, 278)})
            EXPECT_EQ(frame->pixel(int(p.x * s), int(p.y * s)), (Image::Pixel{255, 0, 0, 255})) << step << " " << p.x;
        wait(0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Later, FrontLayer, ::testing::ValuesIn(kLater), testsupport::nameFrom(&LaterCase::name));

TEST_F(OverlaysTest, TheOverlayAddedAgainComesInFrontAndOneTakenOutIsOrdinaryAgain) {
    auto first = make<View>(Rect(0, 0, 100, 100)), second = make<View>(Rect(0, 0, 100, 100));
    window->addOverlay(first);
    window->addOverlay(second);
    EXPECT_EQ(window->subviews().back(), second);
    // Adding an overlay that is already in the layer moves it to the very back of subviews, which
    // is frontmost.
    window->addOverlay(first);
    EXPECT_EQ(window->subviews().back(), first);
    // bringSubviewToFront also reorders among overlays.
    window->bringSubviewToFront(second.get());
    EXPECT_EQ(window->subviews().back(), second);

    // Once removed from the window, the view loses overlay status. Re-added with addSubview, it
    // sits below the later ordinary `screen`, while `second` stays last.
    first->removeFromSuperview();
    EXPECT_FALSE(window->isOverlay(first.get()));
    window->addSubview(first);
    auto screen = make<View>(Rect(0, 0, 100, 100));
    window->addSubview(screen);
    const auto& subs = window->subviews();
    EXPECT_LT(window->indexOfSubview(first.get()), window->indexOfSubview(screen.get()));
    EXPECT_EQ(subs.back(), second);
}

}  // namespace
