/*
 * Exercises the services layer with no real desktop: URL opening, the badge, analytics tracking
 * and its log file, and the rating prompt. The fixture resets every shared singleton it touches,
 * sets a manual clock on the main run loop and points Paths at a fresh temporary home. Each test
 * therefore starts with empty counters, an empty EventLog and no files. Most checks read the
 * EventLog, where each service records what it did. Several tests put a link, a FIFO or a full
 * disk where a log or counts file goes. They then check that the entry is set aside under a
 * ".corrupt" name and a regular file is written in its place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/FileFaults.h"
#include "support/TestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Analytics.h"
#include "platform/services/RatingPrompt.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"

using testsupport::TempDir;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run loop is reset before the manual clock is set on it, so the timers and the time
        // of a previous test are gone.
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        ASSERT_TRUE(Paths::setHome(home.path()));
        EventLog::shared().clear();
        Log::setQuiet(true);
        Application::shared().reset();
        // Desktop integration is off before install, so the services take their headless paths.
        Services::setDesktopIntegration(false);
        Services::install();
        Analytics::shared().reset();
        RatingPrompt::reset();
    }
    // TearDown resets the same singletons so that this test's state cannot reach later suites.
    void TearDown() override {
        Analytics::shared().reset();
        RatingPrompt::reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }
    // Each test gets a new temporary home, and SetUp points Paths at it.
    TempDir home;
    std::shared_ptr<ManualClock> clock;
};

}  // namespace

TEST_F(ServicesTest, UrlSchemesAllowedAndRefused) {
    // Allowed are mailto, sms, tel and maps, plus http or https with a host, whatever the case of
    // the scheme. Refused are other schemes, http(s) without a host, and any URL holding
    // whitespace, an embedded line break included.
    const std::pair<const char*, bool> cases[] = {
        {"mailto:", true},
        {"mailto:ann@example.com?subject=Hi", true},
        {"sms:+15550100", true},
        {"tel:+15550100", true},
        {"https://maps.example.com/?q=48.1,11.5", true},
        {"http://example.com/app", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"maps:?q=48.1,11.5", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"x-unknown://thing", false},
        {"ftp://example.com", false},
        {"https:", false},
        {"http:///path", false},
        {"", false},
        {"not a url", false},
        {"https://example.com/\nurl mailto:forged", false},
        {"https://exa mple.com", false},
    };
    // Each case goes through both the check and the actual open. An allowed URL leaves exactly one
    // EventLog record and a refused one leaves none.
    for (auto& [url, ok] : cases) {
        EventLog::shared().clear();
        EXPECT_EQ(Services::canOpenURL(url), ok) << url;
        EXPECT_EQ(Application::shared().openURL(url), ok) << url;
        EXPECT_EQ(EventLog::shared().texts().size(), ok ? 1u : 0u) << url;
    }
    EventLog::shared().clear();
    Application::shared().openURL("mailto:");
    // The record is "url " followed by the URL as given.
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"url mailto:"});
}

TEST_F(ServicesTest, BadgeAndDesktopNotificationsWithoutADesktop) {
    // The change handler forwards the badge change to Services, which only logs it since there is
    // no desktop.
    Application::shared().setChangeHandler([](const std::string& what) { Services::applicationChanged(what); });
    Application::shared().setApplicationIconBadgeNumber(4);
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"badge 4"});
    // With desktop integration off, no notification is shown and the call returns false.
    EXPECT_FALSE(Services::showDesktopNotification("Tallyrig", "Timer done!"));
}

TEST_F(ServicesTest, AnalyticsHitsAreLoggedAndWrittenOnDispatch) {
    Analytics& a = Analytics::shared();
    // Dispatch runs periodically, every 20 seconds of the manual clock.
    a.setDispatchInterval(20);
    auto tracker = a.trackerWithTrackingId("UA-TEST-1");
    // The first tracker created becomes the default. A second tracking id gets its own tracker and
    // does not replace the default.
    EXPECT_EQ(a.defaultTracker(), tracker);
    EXPECT_NE(a.trackerWithTrackingId("UA-OTHER"), a.defaultTracker());

    tracker->set(kAnalyticsScreenName, "AboutView");
    tracker->send(AnalyticsBuilder::screenView());
    // Clearing the screen name after sending shows that the hit kept the name it had when sent.
    tracker->set(kAnalyticsScreenName, "");
    // This one-second advance is what gives the next two hits their later timestamp.
    clock->advance(1);
    tracker->send(AnalyticsBuilder::event("Ads Click Statistics", "Banner Clicks", "Main Banner Clicks"));
    // The trailing 5 is the value; hits without one are written with '-'. The newline and the
    // quotes come out as \n and \".
    tracker->send(AnalyticsBuilder::event("Cat\n", "Act \"x\"", "Lbl", 5));
    EXPECT_EQ(a.pendingCount(), 3u);
    // Hits stay in memory until a dispatch, so the log file does not exist yet.
    EXPECT_FALSE(Files::exists(a.logPath()));

    // 20 seconds reach the dispatch interval, so all three hits are written by one dispatch.
    RunLoop::main().runFor(20);  // the periodic dispatch
    EXPECT_EQ(a.pendingCount(), 0u);
    EXPECT_EQ(testsupport::readFile(a.logPath()),
              "2026-01-01T12:00:00Z UA-TEST-1 screenview AboutView\n"
              "2026-01-01T12:00:01Z UA-TEST-1 event \"Ads Click Statistics\" \"Banner Clicks\" \"Main Banner Clicks\" -\n"
              "2026-01-01T12:00:01Z UA-TEST-1 event \"Cat\\n\" \"Act \\\"x\\\"\" \"Lbl\" 5\n");
    EXPECT_EQ(EventLog::shared().textsWithPrefix("analytics"),
              (std::vector<std::string>{"analytics tracker UA-TEST-1", "analytics tracker UA-OTHER",
                                        "analytics screenview AboutView",
                                        "analytics event \"Ads Click Statistics\" \"Banner Clicks\" \"Main Banner Clicks\" -",
                                        "analytics event \"Cat\\n\" \"Act \\\"x\\\"\" \"Lbl\" 5",
                                        "analytics dispatch 3"}));
    // Empty periodic dispatches record nothing; one on request does.
    RunLoop::main().runFor(60);
    a.dispatch();
    EXPECT_EQ(EventLog::shared().textsWithPrefix("analytics dispatch"),
              (std::vector<std::string>{"analytics dispatch 3", "analytics dispatch 0"}));
}

// A link in the analytics log's place is set aside, never followed; a hit's text with
// terminal escapes stays one escaped line.
TEST_F(ServicesTest, TheAnalyticsLogIsNeverWrittenThroughALink) {
    TempDir out;
    const std::string victim = out.file("victim");
    testsupport::writeFile(victim, "# start file\n");
    Analytics& a = Analytics::shared();
    // The log path is made a link to a file outside the home, and the dispatch must leave that
    // file as it was.
    ASSERT_EQ(::symlink(victim.c_str(), a.logPath().c_str()), 0);
    auto tracker = a.trackerWithTrackingId("UA-TEST-1");
    tracker->send(AnalyticsBuilder::event("Cat\x1b[2J", "x\necho INJECTED #", std::string("L\0b\xC2\x9B", 5)));
    a.dispatch();
    EXPECT_EQ(testsupport::readFile(victim), "# start file\n");
    EXPECT_TRUE(Files::isRegularFile(a.logPath()));
    EXPECT_EQ(testsupport::readFile(a.logPath()),
              "2026-01-01T12:00:00Z UA-TEST-1 event \"Cat\\e[2J\" \"x\\necho INJECTED #\" \"L\\0b\\u009b\" -\n");
    char target[256] = {};
    // readlink succeeding on the ".corrupt" name shows the link itself was moved there, still
    // pointing at the same file.
    ASSERT_GT(::readlink((a.logPath() + ".corrupt").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), victim);
}

// A link in place of the log's folder is set aside too: the analytics log stays in the home and
// the folder the link leads to gains nothing.
TEST_F(ServicesTest, TheAnalyticsLogStaysInTheHome) {
    TempDir out;
    const std::string logs = Files::deletingLastPathComponent(Analytics::shared().logPath());
    // The real logs folder is removed and a link to another folder is put in its place.
    ASSERT_TRUE(testsupport::removeTree(logs));
    ASSERT_EQ(::symlink(out.path().c_str(), logs.c_str()), 0);
    auto tracker = Analytics::shared().trackerWithTrackingId("UA-TEST-1");
    tracker->send(AnalyticsBuilder::event("Cat", "Act", "Lab"));
    Analytics::shared().dispatch();
    // The folder the link led to stays empty, because the log was written under the home.
    EXPECT_TRUE(Files::list(out.path()).empty());
    EXPECT_EQ(testsupport::readFile(Analytics::shared().logPath()), "2026-01-01T12:00:00Z UA-TEST-1 event \"Cat\" \"Act\" \"Lab\" -\n");
    char target[256] = {};
    // The link was moved aside to the folder's name plus ".corrupt", still pointing where it did.
    ASSERT_GT(::readlink((logs + ".corrupt").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), out.path());
}

// The disk fills in the middle of a dispatch: what went in of it comes out again, so the next
// dispatch begins a line of its own.
TEST_F(ServicesTest, AnAnalyticsDispatchIsWrittenWholeOrNotAtAll) {
    Analytics& a = Analytics::shared();
    auto tracker = a.trackerWithTrackingId("UA-TEST-1");
    tracker->send(AnalyticsBuilder::event("First", "Act", "Lab"));
    a.dispatch();
    const std::string first = testsupport::readFile(a.logPath());
    ASSERT_FALSE(first.empty());
    {
        // The limit leaves only 20 bytes beyond the first line, fewer than a second line needs, so
        // the write fails part way. The limit applies only inside this block.
        testsupport::FileSizeLimit full(rlim_t(first.size() + 20));
        tracker->send(AnalyticsBuilder::event("Second", "Act", "Lab"));
        a.dispatch();
    }
    // The partial line is removed again, leaving the file byte for byte as it was after the first
    // dispatch.
    EXPECT_EQ(testsupport::readFile(a.logPath()), first);
    tracker->send(AnalyticsBuilder::event("Third", "Act", "Lab"));
    a.dispatch();
    // The Second hit never comes back, so the failed dispatch's hits are not retried, and Third
    // starts a line of its own.
    EXPECT_EQ(testsupport::readFile(a.logPath()), first + "2026-01-01T12:00:00Z UA-TEST-1 event \"Third\" \"Act\" \"Lab\" -\n");
}

TEST_F(ServicesTest, RatingPromptCountsUsesAndAsksOnce) {
    RatingPrompt::Configuration c;
    c.appId = "123456";
    c.daysUntilPrompt = 0;
    // The prompt comes once three uses are counted, with no wait in days. The one-day advance
    // further down shows the remind wait of 1 is counted in days.
    c.usesUntilPrompt = 3;
    c.significantEventsUntilPrompt = -1;
    c.timeBeforeReminding = 1;
    RatingPrompt::configure(c);
    // appLaunched counts use 1 and each foreground adds one, so the prompt comes with the third.
    RatingPrompt::appLaunched(true);
    RatingPrompt::appEnteredForeground(true);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("rating prompt").empty());
    RatingPrompt::appEnteredForeground(true);
    EXPECT_EQ(RatingPrompt::uses(), 3);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("rating prompt").size(), 1u);
    // Headless the prompt counts as "remind me later": not again within a day...
    RatingPrompt::appEnteredForeground(true);
    // A fourth use within the remind wait does not prompt again.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("rating prompt").size(), 1u);
    // ...and the counts survive a restart.
    RatingPrompt::reset();
    // 86401 seconds is one day and one second, just past the remind wait.
    clock->advance(86401);
    RatingPrompt::configure(c);
    // This launch counts use 5 without a prompt, and the next foreground brings use 6 and the
    // second prompt.
    RatingPrompt::appLaunched(false);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("rating prompt").size(), 1u);
    RatingPrompt::appEnteredForeground(true);
    EXPECT_EQ(RatingPrompt::uses(), 6);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("rating prompt").size(), 2u);
    // After rateApp no further prompt follows, even more than five days later.
    RatingPrompt::rateApp();
    clock->advance(86401 * 5);
    RatingPrompt::appEnteredForeground(true);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("rating prompt").size(), 2u);
    // configure writes a record of its settings, and that record stays first in the EventLog.
    EXPECT_EQ(EventLog::shared().texts().front(), "rating configure 123456 days 0 uses 3 events -1 remind 1 debug 0");
}

// A link (dangling or to a file of the user's) or a FIFO where the prompt keeps its counts is
// set aside as it is; the counts are written to a file of the program's own, never through it.
class RatingPromptStandIn : public ServicesTest, public ::testing::WithParamInterface<testsupport::FileStandIn> {};

TEST_P(RatingPromptStandIn, IsSetAsideAndTheCountsWritten) {
    // The prompt keeps its counts in this property list under the home.
    const std::string path = home.path() + "/Library/Preferences/RatingPrompt.plist";
    testsupport::putStandIn(path, GetParam());
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    RatingPrompt::appLaunched(true);
    // The counts file is a regular file again and holds the single use just counted.
    ASSERT_TRUE(Files::isRegularFile(path));
    const auto counts = PropertyList::read(path);
    ASSERT_TRUE(counts);
    EXPECT_EQ((*counts)["uses"].intValue(), 1);
    testsupport::expectStandInAt(path + ".corrupt", GetParam(), before, path);
}

INSTANTIATE_TEST_SUITE_P(Table, RatingPromptStandIn,
                         ::testing::Values(testsupport::FileStandIn::DanglingLink, testsupport::FileStandIn::LinkToAFile,
                                           testsupport::FileStandIn::Fifo),
                         [](const auto& info) { return std::string(testsupport::standInName(info.param)); });
