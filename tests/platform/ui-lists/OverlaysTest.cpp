#include <string>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/services/ActivitySheet.h"
#include "platform/services/ProgressHUD.h"
#include "platform/ui/Button.h"

namespace {

class OverlaysTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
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
    tap(Point(150, 120));
    EXPECT_EQ(taps, 0);  // the overlay takes it

    bool completed = false;
    hud->completionBlock = [&] { completed = true; };
    hud->setLabelText("Done");
    hud->hide(true, 0.25);
    wait(0.2);
    EXPECT_EQ(hud->superview(), screen.get());
    wait(0.1 + ProgressHUD::kFade + 0.05);
    EXPECT_TRUE(completed);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(ProgressHUD::HUDForView(screen.get()), nullptr);
    tap(Point(150, 120));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(screen.get(), false));
}

TEST_F(OverlaysTest, ShowCancelsAPendingHide) {
    auto screen = make<View>(Rect(0, 0, 320, 480));
    window->addSubview(screen);
    auto hud = ProgressHUD::showHUDAddedTo(screen.get(), false);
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
    Rect box = hud->boxRect();
    EXPECT_GE(box.width(), box.height());
    EXPECT_NEAR(box.midX(), 160, 0.5);
}

TEST_F(OverlaysTest, ShareSheetRecordsItemsAndCancels) {
    auto sheet = std::make_shared<ActivitySheet>();
    ASSERT_TRUE(sheet->initWithActivityItems({ActivityItem::withText("Look at this awesome application:\n"),
                                              ActivityItem::withURL("https://example.org/app"),
                                              ActivityItem::withImage(Image::solid(Size(40, 30), Color::red()))}));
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
    window->addSubview(v->sharedFromThis());
    auto lines = EventLog::shared().textsWithPrefix("share");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "share text=\"Look at this awesome application:\\n\" url=\"https://example.org/app\" "
                        "image=40x30 subject=\"Tallyrig v2.0\"");

    // The sheet is views: a "Cancel" button among them.
    Button* cancel = nullptr;
    std::function<void(View*)> find = [&](View* x) {
        if (auto* b = dynamic_cast<Button*>(x); b && b->currentTitle() == "Cancel") cancel = b;
        for (auto& s : x->subviews()) find(s.get());
    };
    find(v);
    ASSERT_NE(cancel, nullptr);
    cancel->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(doneType, "");
    EXPECT_FALSE(doneFlag);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").back(), "share cancelled");
    EXPECT_EQ(v->superview(), nullptr);
    // A second finish does nothing.
    sheet->performActivity(ActivityType::CopyToPasteboard);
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
    wait(0.5);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").size(), 1u);
    sheet->performActivity(ActivityType::CopyToPasteboard);
    wait(0.5);
    EXPECT_TRUE(completed);
    EXPECT_EQ(type, ActivityType::CopyToPasteboard);
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("share").back(), "share done CopyToPasteboard");
}

}  // namespace
