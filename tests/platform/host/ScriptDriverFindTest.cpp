// tap-view and expect find the view that dump lists first among those that match, whatever the
// kind of name: a view before its subviews, the back-most subview first, hidden views not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/ScriptDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/Make.h"
#include "platform/ui/Window.h"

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

}  // namespace
