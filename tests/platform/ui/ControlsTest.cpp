// Controls, image views, labels, alerts and view controllers driven through the window.
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace {

// Returns a solid-colour image of size s (4x4 points unless given) with a name attached, so a test
// can tell which image a control shows by comparing name() or debugImageName() against that name.
ImagePtr solid(const Color& c, const std::string& name, Size s = Size(4, 4)) {
    ImagePtr img = Image::solid(s, c, 2);
    img->setName(name);
    return img;
}

// Controller that appends "<name>.<hook>" to the shared log on each lifecycle hook; log must be
// set before any hook can fire, because every hook writes through it without checking for null.
class Logged : public ViewController {
public:
    std::string name;
    std::vector<std::string>* log = nullptr;
    void viewDidLoad() override { log->push_back(name + ".didLoad"); }
    void viewWillAppear(bool) override { log->push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log->push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log->push_back(name + ".didDisappear"); }
};

// Sets name and log before the controller reaches a window or navigation controller, so even the
// first didLoad entry lands in the log.
std::shared_ptr<Logged> logged(const std::string& name, std::vector<std::string>* log) {
    auto vc = make<Logged>();
    vc->name = name;
    vc->log = log;
    return vc;
}

}  // namespace

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, ButtonActionsFollowTheTouch) {
    auto b = make<Button>(Rect(10, 10, 40, 20));
    window->addSubview(b);
    std::vector<std::string> got;
    // Each handler records whether the control is highlighted at dispatch time: "down+hl" shows
    // the highlight is already on when TouchDown fires, and "up" shows it is already off when
    // TouchUpInside fires.
    b->addTarget(ControlEvent::TouchDown, [&](Control* c) { got.push_back(c->isHighlighted() ? "down+hl" : "down"); });
    b->addTarget(ControlEvent::TouchUpInside, [&](Control* c) { got.push_back(c->isHighlighted() ? "up+hl" : "up"); });
    b->addTarget(ControlEvent::TouchUpOutside, [&](Control*) { got.push_back("upOutside"); });
    b->addTarget(ControlEvent::TouchDragExit, [&](Control*) { got.push_back("exit"); });
    tap(Point(20, 20));
    EXPECT_EQ(got, (std::vector<std::string>{"down+hl", "up"}));
    got.clear();
    // Touch id 2 is a new touch, separate from id 1, which tap() uses.
    window->sendTouch(TouchPhase::Began, Point(20, 20), now(), 2);
    window->sendTouch(TouchPhase::Moved, Point(99, 79), now(), 2);  // beyond the 70-point slack? no: still inside
    window->sendTouch(TouchPhase::Moved, Point(20, 20), now(), 2);
    window->sendTouch(TouchPhase::Ended, Point(20, 20), now(), 2);
    EXPECT_EQ(got, (std::vector<std::string>{"down+hl", "up"}));
    got.clear();
    // The 400x400 view sits at index 0 behind the button, and the window grows to match, so the
    // touch can travel to (200, 200), far outside the button's 10..50 by 10..30 frame, while still
    // landing inside the window; the move sends "exit", the release sends "upOutside" and the
    // highlight is cleared.
    auto big = make<View>(Rect(0, 0, 400, 400));
    window->insertSubview(big, 0);
    window->setFrame(Rect(0, 0, 400, 400));
    window->sendTouch(TouchPhase::Began, Point(20, 20), now(), 3);
    window->sendTouch(TouchPhase::Moved, Point(200, 200), now(), 3);
    window->sendTouch(TouchPhase::Ended, Point(200, 200), now(), 3);
    EXPECT_EQ(got, (std::vector<std::string>{"down+hl", "exit", "upOutside"}));
    EXPECT_FALSE(b->isHighlighted());
}

// Because the button is disabled it takes no part in the tap, so the touch goes to the Catcher
// beneath it: no action of any kind fires, and began rises once.
TEST_F(ControlsTest, DisabledControlsPassTouchesOn) {
    struct Catcher : View {
        int began = 0;
        void touchesBegan(const std::vector<Touch*>&, Event*) override { ++began; }
    };
    auto under = make<Catcher>(Rect(0, 0, 100, 80));
    window->addSubview(under);
    auto b = make<Button>(Rect(10, 10, 40, 20));
    under->addSubview(b);
    int actions = 0;
    b->addTarget(ControlEvent::AllEvents, [&](Control*) { ++actions; });
    b->setEnabled(false);
    // state() is a bit set, and a button that is only disabled holds exactly the Disabled bit.
    EXPECT_EQ(b->state(), unsigned(ControlState::Disabled));
    tap(Point(20, 20));
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(under->began, 1);
}

// Only the Normal and Highlighted images and the Normal and Disabled titles are set, so the table
// checks the fallback to Normal: Selected gives red and "Go", Disabled keeps the red image but
// uses "Off", and Highlighted|Selected still finds the Highlighted image "blue".
TEST_F(ControlsTest, ButtonStateLookupFallsBackToNormal) {
    auto b = Button::buttonWithType(ButtonType::Custom);
    auto normal = solid(Color::red(), "red"), pressed = solid(Color::blue(), "blue");
    b->setImage(normal);
    b->setImage(pressed, ControlState::Highlighted);
    b->setTitle("Go");
    b->setTitle("Off", ControlState::Disabled);
    struct Case { unsigned state; const char* image; const char* title; };
    for (Case c : {Case{ControlState::Normal, "red", "Go"}, Case{ControlState::Highlighted, "blue", "Go"},
                   Case{ControlState::Selected, "red", "Go"}, Case{ControlState::Disabled, "red", "Off"},
                   Case{ControlState::Highlighted | ControlState::Selected, "blue", "Go"}}) {
        EXPECT_EQ(b->imageForState(c.state)->name(), c.image) << c.state;
        EXPECT_EQ(b->titleForState(c.state), c.title) << c.state;
    }
    // Once the button is highlighted, the image and text it shows follow the same lookup for its
    // current state.
    b->setHighlighted(true);
    EXPECT_EQ(b->debugImageName(), "blue");
    EXPECT_EQ(b->debugText(), "Go");
}

TEST_F(ControlsTest, ButtonDrawsItsBackgroundImageAndTitle) {
    auto b = make<Button>(Rect(10, 10, 60, 30));
    b->setBackgroundImage(solid(Color::blue(), "bg"));
    b->setTitle("MMMM");
    b->setTitleColor(Color::red());
    window->addSubview(b);
    ImagePtr f = window->render();
    // Rendering is at 2x, so point (12, 12), which lies inside the button, is pixel (24, 24); the
    // blue background image should fill it.
    Image::Pixel corner = f->pixel(2 * 12, 2 * 12);
    EXPECT_EQ(corner.b, 255);
    int reddish = 0;
    // The scan covers the button's pixel area, x 20..139 and y 20..79, which is points 10..70 by
    // 10..40; a count above 20 for r > 150 shows red title glyphs drawn over the blue.
    for (int x = 2 * 10; x < 2 * 70; ++x)
        for (int y = 2 * 10; y < 2 * 40; ++y)
            if (f->pixel(x, y).r > 150) ++reddish;
    EXPECT_GT(reddish, 20);  // the title's ink
}

TEST_F(ControlsTest, ImageViewShowsHighlightAndPlaysFrames) {
    auto a = solid(Color::red(), "a"), b = solid(Color::green(), "b"), c = solid(Color::blue(), "c");
    auto iv = makeWith<ImageView>(&ImageView::initWithImage, a);
    // initWithImage sizes the view to its image, which is 4x4 points, and leaves user interaction
    // off.
    EXPECT_EQ(iv->frame(), Rect(0, 0, 4, 4));
    EXPECT_FALSE(iv->isUserInteractionEnabled());
    iv->setHighlightedImage(b);
    iv->setHighlighted(true);
    EXPECT_EQ(iv->debugImageName(), "b");
    iv->setHighlighted(false);
    iv->setAnimationImages({a, b, c});
    iv->setAnimationDuration(0.3);
    iv->setAnimationRepeatCount(1);
    window->addSubview(iv);
    // Three frames over 0.3 s gives 0.1 s per frame: "a" at the start, "b" at 0.15, "c" at 0.25;
    // by 0.35 the single repeat is over, animation stops and the still image "a" shows again.
    iv->startAnimating();
    EXPECT_EQ(iv->debugImageName(), "a");
    wait(0.15);
    EXPECT_EQ(iv->debugImageName(), "b");
    wait(0.1);
    EXPECT_EQ(iv->debugImageName(), "c");
    wait(0.1);
    EXPECT_FALSE(iv->isAnimating());
    EXPECT_EQ(iv->debugImageName(), "a");
}

TEST_F(ControlsTest, LabelShrinksAndMeasures) {
    auto l = make<Label>(Rect(0, 0, 150, 20));
    l->setText("A rather long line of text");
    l->setFont(Font::system(17));
    // With shrinking off, the fitted font keeps its full 17 points even when the text is wider
    // than 150.
    EXPECT_EQ(l->fittedFont().pointSize(), 17);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(6);
    Font f = l->fittedFont();
    EXPECT_LT(f.pointSize(), 17);
    EXPECT_GE(f.pointSize(), 6);
    // With shrinking on, the chosen size falls between the minimum and 17 and the text's advance
    // fits within 150 points; the 1e-9 term allows for floating-point rounding.
    EXPECT_LE(f.advance(l->text()), 150 + 1e-9);
    l->setMinimumFontSize(14);
    // When the text would need less than 14 points to fit, the minimum size wins and the result is
    // exactly 14.
    EXPECT_EQ(l->fittedFont().pointSize(), 14);
    l->sizeToFit();
    // sizeToFit measures with the 17-point font that was set, not with the shrunk fitting size.
    EXPECT_EQ(l->bounds().size, Font::system(17).measure(l->text()));
    l->setNumberOfLines(0);
    // numberOfLines 0 allows any number of lines, so a 60-point width forces wrapping and the
    // height grows past one and a half line heights.
    Size wrapped = l->sizeThatFits(Size(60, 0));
    EXPECT_GT(wrapped.height, Font::system(17).lineHeight() * 1.5);
    EXPECT_LE(wrapped.width, 60);
}

TEST_F(ControlsTest, AlertTapsReachTheDelegateInOrder) {
    window->setFrame(Rect(0, 0, 320, 480));
    auto alert = make<AlertView>(Rect());
    alert->initWithTitle("Reset?", "All readings go.", "Cancel", {"Reset"});
    std::vector<std::string> calls;
    alert->onClickedButtonAtIndex = [&](AlertView*, int i) { calls.push_back("clicked " + std::to_string(i)); };
    alert->onWillDismissWithButtonIndex = [&](AlertView*, int i) { calls.push_back("will " + std::to_string(i)); };
    alert->onDidDismissWithButtonIndex = [&](AlertView*, int i) { calls.push_back("did " + std::to_string(i)); };
    alert->show();
    std::weak_ptr<AlertView> weak = alert;
    // From this point the alert is reachable only through visibleAlerts(); the weak pointer later
    // shows whether anything still holds it.
    alert.reset();  // the platform keeps it while shown
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    AlertView* shown = AlertView::visibleAlerts()[0];
    // The cancel button takes index 0, so "Reset", the first other button, is index 1.
    EXPECT_EQ(shown->firstOtherButtonIndex(), 1);
    // Something added later stays below the alert.
    window->addSubview(make<View>(Rect(0, 0, 100, 80)));
    // A view added after the alert is shown still ends up below it, so the alert stays the
    // window's last, frontmost subview.
    EXPECT_EQ(window->subviews().back().get(), shown);
    View* reset = nullptr;
    for (View* b : shown->buttonViews())
        if (b->debugText() == "Reset") reset = b;
    ASSERT_TRUE(reset);
    // tap() takes window points, so the button's centre is converted from its own coordinates to
    // the window's.
    tap(reset->convertPoint(reset->bounds().center(), nullptr));
    // The click and willDismiss callbacks run during the tap; didDismiss arrives only after time
    // passes (0.3 s below), and then the alert leaves the visible list and is freed.
    EXPECT_EQ(calls, (std::vector<std::string>{"clicked 1", "will 1"}));
    wait(0.3);
    EXPECT_EQ(calls, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(ControlsTest, ControllersLoadAndAppearInOrder) {
    std::vector<std::string> log;
    auto root = logged("root", &log);
    window->setRootViewController(root);
    // Setting the root controller loads its view and runs both appear hooks at once, with no time
    // passing.
    EXPECT_EQ(log, (std::vector<std::string>{"root.didLoad", "root.willAppear", "root.didAppear"}));
    EXPECT_EQ(root->view()->frame(), Screen::main().applicationFrame());
    log.clear();
    auto modal = logged("modal", &log);
    root->presentModalViewController(modal, true);
    // An animated modal presentation loads the modal and sends its willAppear before the root's
    // willDisappear; both "did" hooks wait until the animation time has passed.
    EXPECT_EQ(log, (std::vector<std::string>{"modal.didLoad", "modal.willAppear", "root.willDisappear"}));
    wait(0.31);
    EXPECT_EQ(log, (std::vector<std::string>{"modal.didLoad", "modal.willAppear", "root.willDisappear",
                                             "modal.didAppear", "root.didDisappear"}));
    EXPECT_EQ(modal->view()->frame(), Screen::main().applicationFrame());
    log.clear();
    modal->dismissModalViewController(false);
    // A dismissal without animation sends all four hooks in one call, with both "will" hooks
    // before both "did" hooks, and detaches the modal's view.
    EXPECT_EQ(log, (std::vector<std::string>{"modal.willDisappear", "root.willAppear", "modal.didDisappear",
                                             "root.didAppear"}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(root->modalViewController(), nullptr);
}

TEST_F(ControlsTest, NavigationPushesAndPops) {
    std::vector<std::string> log;
    auto first = logged("first", &log), second = logged("second", &log);
    first->setTitle("First");
    second->setTitle("Second");
    auto nav = make<NavigationController>();
    nav->initWithRootViewController(first);
    window->setRootViewController(nav);
    EXPECT_EQ(first->navigationController(), nav.get());
    log.clear();
    nav->pushViewController(second, true);
    wait(0.31);
    // On a push, the new controller loads first, the outgoing controller's willDisappear comes
    // before the incoming controller's willAppear, and the covered view is removed from its
    // superview.
    EXPECT_EQ(log, (std::vector<std::string>{"second.didLoad", "first.willDisappear", "second.willAppear",
                                             "first.didDisappear", "second.didAppear"}));
    EXPECT_EQ(nav->navigationBar()->topItem()->title, "Second");
    EXPECT_EQ(first->view()->superview(), nullptr);
    log.clear();
    // The bar's back button pops.
    View* back = nullptr;
    // The back button is the bar subview whose text is the previous controller's title, "First".
    for (auto& s : nav->navigationBar()->subviews())
        if (s->debugText() == "First") back = s.get();
    ASSERT_TRUE(back);
    // Layout runs before the tap so the bar's subviews have their frames and the converted centre
    // falls on the back button.
    window->layoutIfNeeded();
    tap(back->convertPoint(back->bounds().center(), nullptr));
    wait(0.31);
    EXPECT_EQ(log, (std::vector<std::string>{"second.willDisappear", "first.willAppear", "second.didDisappear",
                                             "first.didAppear"}));
    EXPECT_EQ(nav->topViewController(), first.get());
    nav->setNavigationBarHidden(true, false);
    // With the bar hidden and no animation, the top controller's view fills the navigation view's
    // full height.
    EXPECT_EQ(first->view()->frame().height(), nav->view()->bounds().height());
}

TEST_F(ControlsTest, ActionsKeepTheirStateAndMayRemoveThemselves) {
    auto b = make<Button>(Rect(10, 10, 40, 20));
    window->addSubview(b);
    std::vector<int> counts;
    // The init-capture n lives inside the stored closure and persists from one call to the next,
    // so the two taps record 1 and then 2.
    b->addTarget(ControlEvent::TouchUpInside, [&counts, n = 0](Control*) mutable { counts.push_back(++n); });
    int once = 0;
    int id = 0;
    // id is captured by reference and assigned after addTarget returns, so it already holds this
    // action's id when the closure first runs; the closure removes itself during dispatch, so it
    // runs only once.
    id = b->addTarget(ControlEvent::TouchUpInside, [&](Control* c) {
        ++once;
        c->removeTarget(id);
    });
    tap(Point(20, 20));
    wait(1);
    tap(Point(20, 20));
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(once, 1);
}

TEST_F(ControlsTest, RotationAsksTheRootController) {
    struct Turning : ViewController {
        bool allowLandscape = false;
        std::vector<std::string> log;
        // Orientation 1 is always allowed; 3 is allowed only once allowLandscape is set.
        bool shouldAutorotateToInterfaceOrientation(int o) override { return o == 1 || allowLandscape; }
        void willRotateToInterfaceOrientation(int o, double) override { log.push_back("will " + std::to_string(o)); }
        void didRotateFromInterfaceOrientation(int o) override { log.push_back("did from " + std::to_string(o)); }
    };
    auto root = make<Turning>();
    window->setRootViewController(root);
    EXPECT_FALSE(window->rotateToInterfaceOrientation(3));
    root->allowLandscape = true;
    EXPECT_TRUE(window->rotateToInterfaceOrientation(3));
    // A successful rotation sends willRotate with the new orientation, then didRotate with the old
    // one, 1, and updates both the controller's and the application's orientation.
    EXPECT_EQ(root->log, (std::vector<std::string>{"will 3", "did from 1"}));
    EXPECT_EQ(root->interfaceOrientation(), 3);
    EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
}
