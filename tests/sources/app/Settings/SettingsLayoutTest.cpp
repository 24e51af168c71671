// The settings pages on every device class, looked at and used as a person would: the bar's
// buttons inside the bar, section titles whole, button titles on their buttons, fields that fill
// their rows and take a tap anywhere on them, and every control of the about page within reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/ExtentionClasses/UINavigationBar_CustomBackground.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomTextField.h"
#include "Common/UICustomTextView.h"
#include "app/Settings/AboutView.h"
#include "app/Settings/SettingsView.h"
#include "app/Settings/SettingsViewController.h"
#include "app/Settings/UIViewStackManager.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterSettingsView.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "time/Timer/TimerSettingsView.h"

namespace {

struct DeviceCase {
    const char* device;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.device; }

std::string rectText(const Rect& r) {
    return "(" + NumberFormat::decimal(r.x(), 1) + ", " + NumberFormat::decimal(r.y(), 1) + ", " +
           NumberFormat::decimal(r.width(), 1) + ", " + NumberFormat::decimal(r.height(), 1) + ")";
}

class SettingsLayout : public ::testing::TestWithParam<DeviceCase> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.device = GetParam().device;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        ASSERT_NE(app(), nullptr);
    }
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    SettingsViewController* screen() { return dynamic_cast<SettingsViewController*>(app()->settingsViewController().get()); }
    UIViewStackManager* stack() { return screen() ? screen()->viewStack() : nullptr; }
    template <class T>
    T* head() { return stack() ? dynamic_cast<T*>(stack()->headView()) : nullptr; }
    Window* window() { return Application::shared().keyWindow(); }

    // The instrument chosen on the menu, then its settings button.
    void openSettingsFrom(int tool) {
        app()->precreateTool(Value(tool));
        RunLoop::main().runFor(1.0);
        app()->switchToSettingsFromTool(app()->toolController(tool).get());
        RunLoop::main().runFor(0.6);
        ASSERT_NE(screen(), nullptr);
    }
    void openPage(const std::string& className, const std::string& title) {
        NotificationCenter::defaultCenter().post(kNotifyOpenSettings, Value{{"class", className}, {"title", title}});
        RunLoop::main().runFor(0.6);
    }
    void run(const std::string& line) {
        std::string output;
        EXPECT_TRUE(session->run(line, &output)) << line << ": " << output;
    }
    void tapAt(Point p) { run("tap " + NumberFormat::decimal(p.x, 1) + " " + NumberFormat::decimal(p.y, 1)); }
    static Rect inWindow(const View* v) { return v->convertRect(v->bounds(), nullptr); }
    // The row's cell, scrolled into sight.
    TableViewCell* shownCell(TableView* table, const IndexPath& ip) {
        window()->layoutIfNeeded();
        table->scrollToRowAtIndexPath(ip, TableViewScrollPosition::None, false);
        window()->layoutIfNeeded();
        TableViewCell* cell = table->cellForRowAtIndexPath(ip);
        if (cell) cell->layoutIfNeeded();
        return cell;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// The Settings (Back) and Done buttons stand inside the bar: clear of the screen's top edge and
// of the two-point rule along the bar's bottom.
TEST_P(SettingsLayout, BarButtonsStandInsideTheBar) {
    openSettingsFrom(kToolCompass);
    NavigationBar* bar = screen()->navigationBar();
    ASSERT_NE(bar, nullptr);
    window()->layoutIfNeeded();
    const Rect b = bar->bounds();
    for (const auto& item : {bar->topItem()->leftBarButtonItem, bar->topItem()->rightBarButtonItem}) {
        ASSERT_TRUE(item && item->customView);
        const Rect f = item->customView->frame();
        EXPECT_GE(f.minY(), 0) << rectText(f) << " in a bar " << b.height() << " high";
        EXPECT_LE(f.maxY(), b.height() - 2) << rectText(f) << " in a bar " << b.height() << " high";
    }
    // The pages start under the bar.
    EXPECT_EQ(stack()->frame().y(), bar->frame().maxY());
    EXPECT_EQ(stack()->frame().maxY(), Screen::main().bounds().height());
}

// A section title wraps or fits inside its header: no line runs past the right edge and none is
// left out or cut short, on every page of the root list.
TEST_P(SettingsLayout, SectionTitlesWrapOrFit) {
    openSettingsFrom(kToolFlashlight);
    int checked = 0;
    for (int index = 0; index < 16; ++index) {
        const IndexPath row = index == 0 ? IndexPath(0, 0) : IndexPath(1, index - 1);
        openPage(SettingsView::classFromIndex(row), SettingsView::titleFromIndex(row));
        auto* page = head<UIView_Settings>();
        ASSERT_NE(page, nullptr) << SettingsView::classFromIndex(row);
        TableView* table = page->settingsTable();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            table->scrollRectToVisible(table->rectForHeaderInSection(s), false);
            window()->layoutIfNeeded();
            auto* label = dynamic_cast<UILabel_VerticalAlignmentSupported*>(table->headerViewForSection(s));
            if (!label || label->text().empty()) continue;
            ++checked;
            const std::string where = SettingsView::classFromIndex(row) + " \"" + label->text() + "\"";
            const Rect bounds = label->bounds();
            EXPECT_LE(label->frame().maxX(), table->bounds().width() + 0.01) << where;
            const Rect text = label->textRectForBounds(bounds, label->numberOfLines());
            EXPECT_LE(text.maxX(), bounds.maxX() + 0.01) << where << " drawn in " << rectText(text);
            const Font font = label->fittedFont();
            const auto lines = font.wrapLines(label->text(), text.width(), LineBreak::WordWrap);
            if (label->numberOfLines() > 0) EXPECT_LE(static_cast<int>(lines.size()), label->numberOfLines()) << where;
            for (std::string line : lines) {
                line.erase(line.find_last_not_of(' ') + 1);  // a break leaves its space at the end
                EXPECT_LE(font.advance(line), text.width() + 0.01) << where << ": " << line;
            }
            EXPECT_LE(lines.size() * font.lineHeight(), bounds.height() - label->bottomMargin() + 0.01) << where;
        }
        screen()->onBack();
        RunLoop::main().runFor(0.6);
    }
    EXPECT_GT(checked, 30);
}

// "Reset to Default" lies on the middle of its button.
TEST_P(SettingsLayout, ButtonTitlesLieOnTheMiddleOfTheirButton) {
    for (int tool : {kToolSpiritLevel, kToolSurfaceLevel, kToolPlumbBob}) {
        openSettingsFrom(tool);
        auto* page = head<UIView_Settings>();
        ASSERT_NE(page, nullptr);
        TableViewCell* cell = shownCell(page->settingsTable(), IndexPath(2, 0));
        ASSERT_NE(cell, nullptr);
        Label* title = nullptr;
        for (const ViewPtr& v : cell->contentView()->subviews())
            if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == "Reset to Default") title = l;
        ASSERT_NE(title, nullptr);
        const Rect button = inWindow(cell), text = inWindow(title);
        EXPECT_NEAR(text.midY(), button.midY(), 0.5) << toolTable()[tool].name << ": " << rectText(text) << " on " << rectText(button);
        EXPECT_NEAR(text.midX(), button.midX(), 0.5) << toolTable()[tool].name;
        EXPECT_LE(text.height(), button.height()) << toolTable()[tool].name;
        screen()->onDone();
        RunLoop::main().runFor(1.0);
    }
}

// The teslameter's threshold field fills its row, its value on the label's line, and a tap
// anywhere on the row starts typing in it.
TEST_P(SettingsLayout, TheThresholdFieldFillsItsRowAndTakesATapAnywhere) {
    gSettings.set(kSettingTeslameterAlertEnable, true);
    openSettingsFrom(kToolTeslameter);
    auto* page = head<TeslameterSettingsView>();
    ASSERT_NE(page, nullptr);
    const IndexPath level(2, 1);
    TableViewCell* cell = shownCell(page->settingsTable(), level);
    ASSERT_NE(cell, nullptr);
    UICustomTextField* field = page->thresholdEditor();
    ASSERT_NE(field, nullptr);
    const Rect row = inWindow(cell->contentView());
    const Rect f = inWindow(field);
    EXPECT_NEAR(f.minY(), row.minY(), 0.01) << rectText(f) << " in " << rectText(row);
    EXPECT_NEAR(f.maxY(), row.maxY(), 0.01) << rectText(f) << " in " << rectText(row);
    EXPECT_NEAR(f.midY(), inWindow(cell->textLabel()).midY(), 0.5);

    // The lower half under the label, the right end past the value, the top left corner.
    const auto points = [](const Rect& r) {
        return std::vector<Point>{Point(r.minX() + 40, r.maxY() - 3), Point(r.maxX() - 3, r.midY()), Point(r.minX() + 3, r.minY() + 3)};
    };
    const size_t count = points(row).size();
    for (size_t i = 0; i < count; ++i) {
        cell = shownCell(page->settingsTable(), level);
        ASSERT_NE(cell, nullptr);
        const Point p = points(inWindow(cell))[i];
        tapAt(p);
        EXPECT_TRUE(field->isFirstResponder()) << "a tap at " << p.x << ", " << p.y << " on " << rectText(inWindow(cell));
        field->resignFirstResponder();
        RunLoop::main().runFor(0.5);  // the page slides back down on a phone
    }
}

// A timer slot's name and message editors take a tap anywhere on their rows.
TEST_P(SettingsLayout, TimerSlotEditorsTakeATapAnywhereOnTheirRow) {
    openSettingsFrom(kToolTimers);
    NotificationCenter::defaultCenter().post(kNotifyOpenUnitPifscker, Value(0));
    RunLoop::main().runFor(0.6);
    auto* page = head<TimerCellSettingsView>();
    ASSERT_NE(page, nullptr);
    for (const auto& [place, name] : std::vector<std::pair<int, const char*>>{{0, "right end"}, {1, "left edge"}}) {
        TableViewCell* cell = shownCell(page->settingsTable(), IndexPath(0, 0));
        ASSERT_NE(cell, nullptr);
        const Rect r = inWindow(cell);
        tapAt(place == 0 ? Point(r.maxX() - 3, r.midY()) : Point(r.minX() + 3, r.maxY() - 3));
        ASSERT_NE(page->nameEditor(), nullptr);
        EXPECT_TRUE(page->nameEditor()->isFirstResponder()) << name << " of " << rectText(r);
        page->nameEditor()->resignFirstResponder();
        RunLoop::main().runFor(0.5);
    }
    TableViewCell* message = shownCell(page->settingsTable(), IndexPath(4, 0));
    ASSERT_NE(message, nullptr);
    const Rect r = inWindow(message);
    tapAt(Point(r.midX(), r.minY() + 2));
    ASSERT_NE(page->messageEditor(), nullptr);
    EXPECT_TRUE(page->messageEditor()->isFirstResponder()) << "top edge of " << rectText(r);
    page->messageEditor()->resignFirstResponder();
    RunLoop::main().runFor(0.5);
}

// Every button of the about page can be reached: on a screen too short for it the page scrolls,
// by a finger and by the wheel; where it fits it stays still.
TEST_P(SettingsLayout, EveryAboutButtonCanBeReached) {
    openSettingsFrom(kToolBarometer);
    openPage("AboutView", "About");
    auto* about = head<AboutView>();
    ASSERT_NE(about, nullptr);
    const Rect visible = inWindow(about);
    const Rect followAtFirst = inWindow(about->followButton());
    const Rect logoAtFirst = inWindow(about->logoView());
    const bool fits = followAtFirst.maxY() <= visible.maxY();
    EXPECT_EQ(fits, std::string(GetParam().device) != "iphone") << "the 3.5-inch screen is the one too short";

    const auto reachable = [&](Button* b) {
        const Rect r = inWindow(b);
        return r.minY() >= visible.minY() && r.maxY() <= visible.maxY();
    };
    // A finger drags the page up from beside the logo.
    const double x = visible.minX() + 10, y = logoAtFirst.maxY();
    run("drag " + NumberFormat::decimal(x, 0) + " " + NumberFormat::decimal(y, 0) + " " + NumberFormat::decimal(x, 0) + " " +
        NumberFormat::decimal(y - 200, 0) + " 0.3");
    run("wait 1");
    EXPECT_TRUE(reachable(about->followButton())) << rectText(inWindow(about->followButton())) << " in " << rectText(visible);
    EventLog::shared().clear();
    tapAt(inWindow(about->followButton()).center());
    const auto texts = EventLog::shared().texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("https://mobile.twitter.com/tallyrig") != std::string::npos; }))
        << "the Follow button did not answer a tap at its middle";

    // The wheel brings the top back, and down again; a page that fits never moves.
    const std::string middle = NumberFormat::decimal(visible.midX(), 0) + " " + NumberFormat::decimal(visible.midY(), 0);
    run("wheel " + middle + " -10");
    run("wait 0.5");
    EXPECT_EQ(inWindow(about->logoView()), logoAtFirst);
    run("wheel " + middle + " 10");
    run("wait 0.5");
    EXPECT_TRUE(reachable(about->followButton()));
    if (fits) EXPECT_EQ(inWindow(about->followButton()), followAtFirst);
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsLayout,
                         ::testing::Values(DeviceCase{"iphone"}, DeviceCase{"iphone5"}, DeviceCase{"iphone6"},
                                           DeviceCase{"iphone6plus"}, DeviceCase{"ipad"}),
                         testsupport::nameFrom(&DeviceCase::device));

}  // namespace
