// tap-view and expect find the view that dump lists first among those that match, whatever the
// kind of name: a view before its subviews, the back-most subview first, hidden views not at all.
// They count only what a person sees: not what is hidden, transparent, clipped away, off the
// screen or under an opaque view in front; and tap-view taps where a tap reaches the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/host/ScriptDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Make.h"
#include "platform/ui/Window.h"
#include "support/TestNames.h"

namespace {

TEST(ScriptDriverFind, TheFirstMatchIsTheOneDumpListsFirst) {
    Screen::main().setBounds(Size(320, 480));
    auto window = make<Window>(Rect(0, 0, 320, 480));
    auto label = [](Rect frame) {
        auto l = make<Label>(frame);
        l->setTag(5);
        l->setText("Go");
        return l;
    };
    // Hidden at the very back; then a panel holding one; then one in front of it all.
    auto hidden = label(Rect(0, 0, 10, 10));
    hidden->setHidden(true);
    window->addSubview(hidden);
    auto panel = make<View>(Rect(0, 100, 320, 100));
    auto inPanel = label(Rect(10, 10, 50, 20));
    panel->addSubview(inPanel);
    window->addSubview(panel);
    auto front = label(Rect(0, 300, 50, 20));
    window->addSubview(front);

    const std::vector<std::string> lines = ScriptDriver::dumpLines(window.get());
    std::vector<std::string> labels;
    for (const std::string& l : lines)
        if (l.find("Label") != std::string::npos) labels.push_back(l);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("Label (10.0, 110.0, 50.0, 20.0)"), std::string::npos) << labels[0];
    for (const char* name : {"Label", "#5", "\"Go\""})
        EXPECT_EQ(ScriptDriver::findView(window.get(), name), inPanel.get()) << name;
    EXPECT_TRUE(ScriptDriver::showsText(window.get(), "Go"));
    front->removeFromSuperview();
    panel->setHidden(true);
    EXPECT_EQ(ScriptDriver::findView(window.get(), "Label"), nullptr);
    EXPECT_FALSE(ScriptDriver::showsText(window.get(), "Go"));
}

// ---- What a person sees ----

// A window of 320 x 480 with a panel (0, 150, 320, 150) holding the label "Go" (100, 50, 80, 30),
// on a manual clock, the window key (the commands act on it).
class Sight : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().setBounds(Size(320, 480));
        window = make<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        panel = make<View>(Rect(0, 150, 320, 150));
        window->addSubview(panel);
        label = make<Label>(Rect(100, 50, 80, 30));
        label->setText("Go");
        panel->addSubview(label);
    }
    void TearDown() override {
        window.reset();
        RunLoop::main().reset();
        Log::clear();
    }

public:  // the cases' changes use them
    // An opaque view of `frame` (window points) in front of everything.
    std::shared_ptr<View> cover(const Rect& frame, const Color& colour = Color::blue()) {
        auto v = make<View>(frame);
        v->setBackgroundColor(colour);
        window->addSubview(v);
        return v;
    }
    bool run(const std::string& line, std::string* out = nullptr) {
        std::string o;
        const bool ok = driver.run(line, &o);
        if (out) *out = o;
        return ok;
    }
    ScriptDriver driver;
    std::shared_ptr<Window> window;
    std::shared_ptr<View> panel;
    std::shared_ptr<Label> label;
};

struct SightCase {
    const char* name;
    bool seen;
    bool tapped;  // a tap on it reaches it, or the view it lies in
    std::function<void(Sight&)> change;
};
void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }

// An image whose every pixel is opaque: a face that covers what lies under it.
ImagePtr opaqueImage() {
    std::vector<uint8_t> rgba(8 * 8 * 4, 200);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return Image::fromRGBA(8, 8, rgba.data());
}

const SightCase kSightCases[] = {
    {"in_plain_sight", true, true, [](Sight&) {}},
    {"hidden", false, false, [](Sight& t) { t.label->setHidden(true); }},
    {"in_a_hidden_panel", false, false, [](Sight& t) { t.panel->setHidden(true); }},
    {"transparent", false, false, [](Sight& t) { t.label->setAlpha(0); }},
    {"in_a_panel_all_but_transparent", false, false, [](Sight& t) { t.panel->setAlpha(0.005); }},
    {"clipped_away", false, false,
     [](Sight& t) {
         t.panel->setClipsToBounds(true);
         t.label->setFrame(Rect(100, 160, 80, 30));
     }},
    {"off_the_screen", false, false, [](Sight& t) { t.label->setFrame(Rect(330, 50, 80, 30)); }},
    {"under_an_opaque_view", false, false, [](Sight& t) { t.cover(Rect(90, 190, 100, 50)); }},
    {"under_an_opaque_picture", false, false,
     [](Sight& t) {
         auto face = make<ImageView>(Rect(0, 0, 320, 480));
         face->setImage(opaqueImage());
         t.window->addSubview(face);
     }},
    {"under_a_dimming_layer", true, false, [](Sight& t) { t.cover(t.window->bounds(), Color::white(0, 0.4)); }},
    {"partly_under_an_opaque_view", true, true, [](Sight& t) { t.cover(Rect(90, 190, 50, 50)); }},
    {"under_an_opaque_view_inside_it", true, true,
     [](Sight& t) {
         auto own = make<View>(t.label->bounds());
         own->setBackgroundColor(Color::red());
         t.label->addSubview(own);
     }},
    {"over_an_opaque_view", true, true,
     [](Sight& t) {
         auto back = make<View>(t.window->bounds());
         back->setBackgroundColor(Color::red());
         t.window->insertSubview(back, 0);
     }},
};

class WhatIsSeen : public Sight, public ::testing::WithParamInterface<SightCase> {};

TEST_P(WhatIsSeen, CountsForExpectDumpAndTapView) {
    const SightCase& c = GetParam();
    c.change(*this);
    EXPECT_EQ(window->isSeen(label.get()), c.seen);
    EXPECT_EQ(ScriptDriver::showsText(window.get(), "Go"), c.seen);
    EXPECT_EQ(ScriptDriver::findView(window.get(), "\"Go\"") == label.get(), c.seen);
    std::string out;
    ASSERT_TRUE(run("dump", &out));
    EXPECT_EQ(out.find("\"Go\"") != std::string::npos, c.seen) << out;
    EXPECT_EQ(run("expect \"Go\"", &out), c.seen) << out;
    if (!c.seen) EXPECT_NE(out.find(c.name == std::string("hidden") || c.name == std::string("in_a_hidden_panel")
                                        ? "no visible view shows \"Go\""
                                        : "\"Go\" is there but not seen"),
                           std::string::npos)
        << out;
    // The dimming layer takes touches: seen through, but not reached.
    EXPECT_EQ(run("tap-view \"Go\"", &out), c.tapped) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, WhatIsSeen, ::testing::ValuesIn(kSightCases), testsupport::nameFrom(&SightCase::name));

// A button that counts its taps, at (100, 50, 80, 30) in the panel: (100, 200) to (180, 230) in
// the window.
class TapView : public Sight {
protected:
    void SetUp() override {
        Sight::SetUp();
        label->removeFromSuperview();
        button = make<Button>(Rect(100, 50, 80, 30));
        button->setTitle("Press");
        button->addTarget(ControlEvent::TouchUpInside, [this](Control*) { ++taps; });
        panel->addSubview(button);
    }
    std::shared_ptr<Button> button;
    int taps = 0;
};

TEST_F(TapView, RefusesAButtonUnderAnOpaqueView) {
    cover(Rect(0, 0, 320, 480));
    std::string out;
    EXPECT_FALSE(run("tap-view \"Press\"", &out));
    EXPECT_NE(out.find("not seen"), std::string::npos) << out;
    EXPECT_EQ(taps, 0);
}

TEST_F(TapView, RefusesAButtonEveryPointOfWhichAClearViewInFrontTakes) {
    // Clear, so the button shows through; but a tap there is this view's.
    auto catcher = cover(Rect(0, 0, 320, 480), Color::clear());
    std::string out;
    EXPECT_FALSE(run("tap-view \"Press\"", &out));
    EXPECT_NE(out.find("\"Press\" is covered"), std::string::npos) << out;
    EXPECT_EQ(taps, 0);
    catcher->setUserInteractionEnabled(false);  // a picture that lets touches through
    EXPECT_TRUE(run("tap-view \"Press\"", &out)) << out;
    EXPECT_EQ(taps, 1);
}

TEST_F(TapView, TapsWhereThePartSeenTakesTheTouch) {
    // The middle and the left are under a panel of their own; the right end is free.
    auto over = cover(Rect(90, 190, 70, 50));
    std::string out;
    EXPECT_TRUE(run("tap-view \"Press\"", &out)) << out;
    EXPECT_EQ(taps, 1);
    Point at;
    ASSERT_TRUE(ScriptDriver::tapPoint(window.get(), button.get(), &at));
    EXPECT_GE(at.x, 160);
    EXPECT_LT(at.x, 180);
}

TEST_F(TapView, TapsATextWhoseViewLetsTheTouchToTheViewItLiesIn) {
    // A label in a row: the row takes the tap, as it takes a person's.
    auto row = make<Button>(Rect(0, 100, 320, 44));
    row->addTarget(ControlEvent::TouchUpInside, [this](Control*) { ++taps; });
    auto text = make<Label>(Rect(20, 10, 100, 24));
    text->setText("Unit");
    text->setUserInteractionEnabled(false);
    row->addSubview(text);
    window->addSubview(row);
    std::string out;
    EXPECT_TRUE(run("tap-view \"Unit\"", &out)) << out;
    EXPECT_EQ(taps, 1);
}

}  // namespace
