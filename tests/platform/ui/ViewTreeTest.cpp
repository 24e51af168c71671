// The view tree: hooks, ordering, geometry, conversion, hit testing and touch routing.
#include <cmath>
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace {

// The hook views write to this log; ViewTreeTest points it at its own log for the length of each
// test and sets it back to null afterwards, and note drops entries while it is null.
std::vector<std::string>* gLog = nullptr;
void note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Each hook casts the subview to Hooked to read its name, so only Hooked views may be added to or
// removed from a Hooked parent.
class Hooked : public View {
public:
    std::string name;
    void didAddSubview(View* v) override { note(name + ".didAdd(" + static_cast<Hooked*>(v)->name + ")"); }
    void willRemoveSubview(View* v) override { note(name + ".willRemove(" + static_cast<Hooked*>(v)->name + ")"); }
    void willMoveToSuperview(View* s) override { note(name + ".willMoveToSuperview(" + (s ? "view" : "null") + ")"); }
    void didMoveToSuperview() override { note(name + ".didMoveToSuperview"); }
    void didMoveToWindow() override { note(name + ".didMoveToWindow(" + (window() ? "window" : "null") + ")"); }
};

std::shared_ptr<Hooked> hooked(const std::string& name, Rect f = Rect(0, 0, 10, 10)) {
    auto v = make<Hooked>(f);
    v->name = name;
    return v;
}

// Records each touch phase; on end it stores the first touch's location in its own coordinates, or
// the origin if the list is empty.
class Toucher : public View {
public:
    std::vector<std::string> seen;
    void touchesBegan(const std::vector<Touch*>& t, Event*) override { seen.push_back("began"); }
    void touchesMoved(const std::vector<Touch*>& t, Event*) override { seen.push_back("moved"); }
    void touchesEnded(const std::vector<Touch*>& t, Event* e) override {
        seen.push_back("ended");
        last = t.empty() ? Point() : t[0]->locationInView(this);
    }
    Point last;
};

}  // namespace

class ViewTreeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        gLog = &log;
    }
    void TearDown() override {
        gLog = nullptr;
        UiTest::TearDown();
    }
    std::vector<std::string> log;
};

TEST_F(ViewTreeTest, HooksRunInOrderOnEveryInsertion) {
    auto parent = hooked("p");
    auto child = hooked("c");
    parent->addSubview(child);
    // Inserting a child into a parent with no window gives the child's willMove and didMove, then
    // the parent's didAdd, with no window hooks at all.
    EXPECT_EQ(log, (std::vector<std::string>{"c.willMoveToSuperview(view)", "c.didMoveToSuperview", "p.didAdd(c)"}));
    log.clear();
    window->addSubview(parent);
    // Adding to the window sends didMoveToWindow to the parent and then the child, between the
    // parent's willMove and didMove.
    EXPECT_EQ(log, (std::vector<std::string>{"p.willMoveToSuperview(view)", "p.didMoveToWindow(window)",
                                             "c.didMoveToWindow(window)", "p.didMoveToSuperview"}));
    log.clear();
    // Adding a view that is already there moves it to the front and still tells the superview.
    auto other = hooked("o");
    parent->addSubview(other);
    log.clear();
    parent->addSubview(child);
    EXPECT_EQ(log, (std::vector<std::string>{"p.didAdd(c)"}));
    EXPECT_EQ(parent->subviews().back(), child);
    log.clear();
    child->removeFromSuperview();
    // On removal the parent's willRemove comes first, then the child's willMove(null), its window
    // change to null and its didMove.
    EXPECT_EQ(log, (std::vector<std::string>{"p.willRemove(c)", "c.willMoveToSuperview(null)",
                                             "c.didMoveToWindow(null)", "c.didMoveToSuperview"}));
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewTreeTest, MovingBetweenSuperviewsTellsTheOldOne) {
    auto a = hooked("a"), b = hooked("b"), c = hooked("c");
    a->addSubview(c);
    log.clear();
    b->addSubview(c);
    // When a view moves between superviews, the old parent's willRemove falls between the child's
    // willMove and didMove, and the new parent's didAdd comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"c.willMoveToSuperview(view)", "a.willRemove(c)", "c.didMoveToSuperview",
                                             "b.didAdd(c)"}));
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(c->superview(), b.get());
}

TEST_F(ViewTreeTest, SubviewOrdering) {
    auto p = make<View>(Rect(0, 0, 50, 50));
    auto a = make<View>(Rect()), b = make<View>(Rect()), c = make<View>(Rect()), d = make<View>(Rect());
    p->addSubview(a);
    p->addSubview(b);
    p->insertSubview(c, 0);          // c a b
    p->insertSubviewAbove(d, a.get());  // c a d b
    EXPECT_EQ(p->subviews(), (std::vector<ViewPtr>{c, a, d, b}));
    p->bringSubviewToFront(c.get());  // a d b c
    p->sendSubviewToBack(b.get());    // b a d c
    EXPECT_EQ(p->subviews(), (std::vector<ViewPtr>{b, a, d, c}));
    p->insertSubviewBelow(c, a.get());  // b c a d
    EXPECT_EQ(p->subviews(), (std::vector<ViewPtr>{b, c, a, d}));
    // Swapping index 0 with index 3 exchanges b and d and leaves c and a where they are.
    p->exchangeSubviewAtIndex(0, 3);
    EXPECT_EQ(p->subviews(), (std::vector<ViewPtr>{d, c, a, b}));
    // An ancestor cannot become a subview.
    a->addSubview(p);
    // The rejected call leaves both views unchanged: p gains no superview and a gains no subview.
    EXPECT_EQ(p->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
}

TEST_F(ViewTreeTest, FrameOfATransformedViewIsItsBoundingBox) {
    auto v = make<View>(Rect(10, 20, 40, 20));
    // Frame (10, 20, 40, 20) has its centre at (30, 30).
    EXPECT_EQ(v->center(), Point(30, 30));
    v->setTransform(AffineTransform::rotation(M_PI / 2));
    // A quarter turn about the centre swaps the extents to 20 wide by 40 tall around (30, 30),
    // giving origin (20, 10); bounds keep the untransformed 40x20.
    Rect f = v->frame();
    EXPECT_NEAR(f.x(), 20, 1e-9);
    EXPECT_NEAR(f.y(), 10, 1e-9);
    EXPECT_NEAR(f.width(), 20, 1e-9);
    EXPECT_NEAR(f.height(), 40, 1e-9);
    EXPECT_EQ(v->bounds().size, Size(40, 20));
    // The anchor point moves the frame, not the position.
    auto w = make<View>(Rect(0, 0, 10, 10));
    w->layer().setAnchorPoint(Point(0, 0));
    EXPECT_EQ(w->center(), Point(5, 5));
    // With anchor (0, 0) the position stays at the centre (5, 5), so the frame's origin moves onto
    // it: (5, 5, 10, 10).
    EXPECT_EQ(w->frame(), Rect(5, 5, 10, 10));
}

TEST_F(ViewTreeTest, ConvertsThroughTransformsAndScrolledBounds) {
    auto a = make<View>(Rect(10, 10, 50, 50));
    auto b = make<View>(Rect(5, 5, 20, 20));
    window->addSubview(a);
    a->addSubview(b);
    // b's origin (5, 5) inside a at (10, 10) turns point (1, 2) into window point (16, 17).
    EXPECT_EQ(b->convertPoint(Point(1, 2), nullptr), Point(16, 17));
    EXPECT_EQ(window->convertPoint(Point(16, 17), b.get()), Point(1, 2));
    a->setBounds(Rect(0, 3, 50, 50));  // scrolled down by 3
    // A bounds origin of y 3 shifts a's content up by 3 points, so b's origin maps to (15, 15 - 3)
    // = (15, 12).
    EXPECT_EQ(b->convertPoint(Point(0, 0), nullptr), Point(15, 12));
    a->setBounds(Rect(0, 0, 50, 50));
    a->setTransform(AffineTransform::scale(2, 2));  // about its centre (35, 35)
    Point p = b->convertPoint(Point(0, 0), nullptr);
    // b's origin sits 20 points left of and above a's bounds centre (25, 25); doubled, that is 40
    // from window centre (35, 35), giving (-5, -5).
    EXPECT_NEAR(p.x, 35 + 2 * (5 - 25), 1e-9);
    EXPECT_NEAR(p.y, 35 + 2 * (5 - 25), 1e-9);
    Rect r = b->convertRect(b->bounds(), nullptr);
    EXPECT_NEAR(r.width(), 40, 1e-9);
    Point back = b->convertPointFrom(p, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST_F(ViewTreeTest, HitTestingSkipsHiddenTransparentAndInertViews) {
    auto back = make<View>(Rect(0, 0, 100, 80));
    auto front = make<View>(Rect(10, 10, 30, 30));
    window->addSubview(back);
    window->addSubview(front);
    struct Case { const char* what; std::function<void()> change; View* expected; };
    std::vector<Case> cases = {
        {"front", [] {}, front.get()},
        {"hidden", [&] { front->setHidden(true); }, back.get()},
        {"alpha below 0.01", [&] { front->setAlpha(0.005); }, back.get()},
        {"alpha at 0.01", [&] { front->setAlpha(0.01); }, front.get()},
        {"interaction off", [&] { front->setUserInteractionEnabled(false); }, back.get()},
    };
    for (auto& c : cases) {
        // Each case first restores front to visible, opaque and interactive, so only its own
        // change is in effect.
        front->setHidden(false);
        front->setAlpha(1);
        front->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(window->hitTest(Point(20, 20), nullptr), c.expected) << c.what;
    }
    // A view outside its superview's bounds is not reached.
    auto outside = make<View>(Rect(40, 0, 10, 10));
    front->addSubview(outside);
    // outside spans x 50..60 in window points, past the 30-point width of front's bounds, so (55,
    // 15) misses it and reaches back even though it lies inside outside's frame.
    EXPECT_EQ(window->hitTest(Point(55, 15), nullptr), back.get());
}

TEST_F(ViewTreeTest, HitTestingFollowsTransforms) {
    auto v = make<View>(Rect(40, 10, 20, 60));  // a tall bar centred at (50, 40)
    window->addSubview(v);
    // The bar spans x 40..60 and y 10..70, so (20, 40) misses it and hits the window.
    EXPECT_EQ(window->hitTest(Point(20, 40), nullptr), window.get());
    v->setTransform(AffineTransform::rotation(M_PI / 2));  // now wide
    // A quarter turn about (50, 40) makes it span x 20..80 and y 30..50: (25, 40) is inside, (50,
    // 15) is not.
    EXPECT_EQ(window->hitTest(Point(25, 40), nullptr), v.get());
    EXPECT_EQ(window->hitTest(Point(50, 15), nullptr), window.get());
    // A 3-D turn about y squeezes it horizontally.
    v->setLayerTransform(Transform3D::rotation(M_PI / 3, 0, 1, 0));  // cos = 0.5: 10 wide
    // After this call the bar hits as tall again, spanning y 10..70 and squeezed to 10 wide, x
    // 45..55, so (50, 15) hits it and (57, 40) misses.
    EXPECT_EQ(window->hitTest(Point(50, 15), nullptr), v.get());
    EXPECT_EQ(window->hitTest(Point(57, 40), nullptr), window.get());
}

TEST_F(ViewTreeTest, TouchesGoToTheHitViewAndUpTheResponderChain) {
    auto target = make<Toucher>(Rect(0, 0, 100, 80));
    auto inner = make<View>(Rect(10, 10, 20, 20));  // does not handle touches itself
    window->addSubview(target);
    target->addSubview(inner);
    // The touch begins over inner, which does not handle touches, so each phase goes up to target;
    // the move and end still reach target even though (40, 50) is outside inner.
    window->sendTouch(TouchPhase::Began, Point(15, 15), now(), 1);
    window->sendTouch(TouchPhase::Moved, Point(40, 50), now(), 1);
    window->sendTouch(TouchPhase::Ended, Point(40, 50), now(), 1);
    EXPECT_EQ(target->seen, (std::vector<std::string>{"began", "moved", "ended"}));
    // target sits at the window origin, so its coordinates equal the window's.
    EXPECT_EQ(target->last, Point(40, 50));
    EXPECT_FALSE(window->isTracking());
    // A controller's view passes unhandled touches to the controller, then to the superview.
    auto vc = make<ViewController>();
    // A controller's view answers to its controller first; once the view is inside target, the
    // controller passes on to target.
    EXPECT_EQ(vc->view()->nextResponder(), vc.get());
    target->addSubview(vc->viewPtr());
    EXPECT_EQ(vc->nextResponder(), target.get());
}

TEST_F(ViewTreeTest, TrackingModeHoldsDefaultTimersWhileATouchIsDown) {
    int fired = 0;
    // The one-shot timer is due at 0.1 s; while the touch is down, no amount of waiting fires it,
    // and once the touch ends the overdue timer fires on the next short run.
    auto t = Timer::scheduled(0.1, false, [&](Timer&) { ++fired; });
    window->sendTouch(TouchPhase::Began, Point(5, 5), now(), 1);
    wait(0.5);
    EXPECT_EQ(fired, 0);
    window->sendTouch(TouchPhase::Ended, Point(5, 5), now(), 1);
    wait(0.01);
    EXPECT_EQ(fired, 1);
}

TEST_F(ViewTreeTest, ViewWithTagSearchesDepthFirst) {
    auto a = make<View>(Rect()), b = make<View>(Rect()), c = make<View>(Rect());
    a->addSubview(b);
    b->addSubview(c);
    c->setTag(7);
    // The tag is found two levels down, on c; a tag no view carries gives null.
    EXPECT_EQ(a->viewWithTag(7), c.get());
    EXPECT_EQ(a->viewWithTag(8), nullptr);
}

TEST_F(ViewTreeTest, AutoresizingFollowsTheSuperview) {
    auto p = make<View>(Rect(0, 0, 100, 100));
    auto flex = make<View>(Rect(10, 10, 80, 20));
    flex->setAutoresizingMask(Autoresizing::FlexibleWidth);
    auto pinned = make<View>(Rect(80, 80, 10, 10));
    pinned->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleTopMargin);
    p->addSubview(flex);
    p->addSubview(pinned);
    p->setFrame(Rect(0, 0, 200, 150));
    // Flexible width keeps both 10-point margins, so the width grows by the parent's extra 100
    // points, from 80 to 180.
    EXPECT_EQ(flex->frame(), Rect(10, 10, 180, 20));
    // Flexible left and top margins keep the 10-point right and bottom margins: x becomes 80 + 100
    // = 180 and y becomes 80 + 50 = 130.
    EXPECT_EQ(pinned->frame(), Rect(180, 130, 10, 10));
}

TEST_F(ViewTreeTest, LayoutRunsOnceWhenNeeded) {
    struct Counting : View {
        int n = 0;
        void layoutSubviews() override { ++n; }
    };
    auto v = make<Counting>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    // The first layoutIfNeeded lays the view out once; the second finds nothing pending and does
    // nothing.
    window->layoutIfNeeded();
    int first = v->n;
    EXPECT_EQ(first, 1);
    window->layoutIfNeeded();
    EXPECT_EQ(v->n, 1);
    v->setFrame(Rect(0, 0, 20, 10));  // size change: layout again
    window->render();
    // A size change marks the view as needing layout, and render carries it out; a change of
    // origin alone marks nothing.
    EXPECT_EQ(v->n, 2);
    v->setFrame(Rect(5, 0, 20, 10));  // a move does not need layout
    window->render();
    EXPECT_EQ(v->n, 2);
}
