// Notifications pending at quit: the systemd-run argument list (no shell; a body never reads as
// an option), the headless record, and the body escaped for servers that read markup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/NotificationHandoff.h"
#include "platform/services/Services.h"
#include "support/TestSupport.h"

namespace {

TEST(NotificationHandoff, OneSystemdTimerPerNotificationWithAnArgumentList) {
    // The fraction of a second is dropped, not rounded: .7 still yields 13:00:00, and the time is
    // given in UTC.
    EXPECT_EQ(NotificationHandoff::calendarTime(1767272400.7), "2026-01-01 13:00:00 UTC");
    // The body starts with a dash and holds '&' and a tag, yet it reaches notify-send unchanged
    // after notify-send's own "--", so it is never read as an option. Markup is not escaped at
    // this step; the hand-off test below shows the escaped form.
    const std::vector<std::string> args = NotificationHandoff::systemdRunArguments(2, 1767272400, "-rf & <b>tea</b>");
    // The first "--" ends the options of systemd-run, so everything after it is the command the
    // timer runs. The unit name carries the number passed in.
    EXPECT_EQ(args, (std::vector<std::string>{"--user", "--unit=tallyrig-notify-2", "--on-calendar=2026-01-01 13:00:00 UTC", "--",
                                              "notify-send", "-a", "Tallyrig", "--", "Tallyrig", "-rf & <b>tea</b>"}));
}

// The service manager expands "$NAME" and "${NAME}" in the command it runs, and reads "$$" as
// "$": every "$" of the command is doubled, the options of systemd-run itself are left alone.
TEST(NotificationHandoff, DollarSignsAreEscapedForTheServiceManager) {
    const struct {
        const char* body;
        const char* handedOver;
    } cases[] = {
        {"Costs $5", "Costs $$5"},
        {"Costs $$5", "Costs $$$$5"},
        {"${HOME} and $HOME", "$${HOME} and $$HOME"},
        {"$", "$$"},
        {"no dollar", "no dollar"},
    };
    // Each case uses the same notification number and fire time, so only the last argument
    // differs.
    for (const auto& c : cases) {
        const std::vector<std::string> args = NotificationHandoff::systemdRunArguments(1, 1767272400, c.body);
        EXPECT_EQ(args, (std::vector<std::string>{"--user", "--unit=tallyrig-notify-1", "--on-calendar=2026-01-01 13:00:00 UTC",
                                                  "--", "notify-send", "-a", "Tallyrig", "--", "Tallyrig", c.handedOver}))
            << c.body;
    }
}

// The whole hand-off at quit, with a user service manager: the exact program and arguments.
TEST(NotificationHandoff, TheArgumentsHandedToSystemdRunAreExact) {
    Log::setQuiet(true);
    testsupport::TempDir home, runtime;
    ASSERT_TRUE(Paths::setHome(home.path()));
    Files::makeDirectories(runtime.file("systemd"));
    testsupport::writeFile(runtime.file("systemd/private"), "");
    // The variable is saved so it can be put back afterwards. The "systemd/private" entry under
    // XDG_RUNTIME_DIR is what this test sets up as a present user service manager.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    RunLoop::main().reset();
    // The manual clock stands 3600 s before the fire date, so the notification is still pending at
    // the hand-off.
    RunLoop::main().setClock(std::make_shared<ManualClock>(1767268800.0));
    LocalNotificationCenter::shared().reset();
    LocalNotification n;
    n.fireDate = 1767272400;
    n.alertBody = "Costs $5 & ${HOME} <b>";
    LocalNotificationCenter::shared().scheduleLocalNotification(n);
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    // The launcher is replaced so nothing actually runs. Each program and its arguments are
    // recorded, and the start is reported as successful.
    NotificationHandoff::setLauncherForTests([&](const std::string& program, const std::vector<std::string>& args) {
        started.emplace_back(program, args);
        return true;
    });
    // false is the headless case (see the withdrawal test), so true takes the desktop path. The
    // return value is the number of notifications handed over.
    EXPECT_EQ(NotificationHandoff::handOffPending(true), 1);
    NotificationHandoff::setLauncherForTests(nullptr);
    // The environment is restored before the assertions. A failing ASSERT returns from the test,
    // and this order keeps it from leaving the variable pointing at the temporary folder.
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "systemd-run");
    EXPECT_EQ(started[0].second,
              (std::vector<std::string>{"--user", "--unit=tallyrig-notify-1", "--on-calendar=2026-01-01 13:00:00 UTC", "--",
                                        "notify-send", "-a", "Tallyrig", "--", "Tallyrig", "Costs $$5 &amp; $${HOME} &lt;b&gt;"}));
    // The shared singletons are reset so later tests start without this notification or this
    // clock.
    LocalNotificationCenter::shared().reset();
    RunLoop::main().reset();
}

// At the next start the timers handed over are withdrawn by a command that is started, not
// waited for: the start never stalls on the service manager.
TEST(NotificationHandoff, TheWithdrawalAtStartIsStartedNotWaitedFor) {
    testsupport::TempDir runtime;
    Files::makeDirectories(runtime.file("systemd"));
    testsupport::writeFile(runtime.file("systemd/private"), "");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    NotificationHandoff::setLauncherForTests([&](const std::string& program, const std::vector<std::string>& args) {
        started.emplace_back(program, args);
        return true;
    });
    NotificationHandoff::withdrawHandedOff(false);  // headless: nothing is asked of the desktop
    // The headless call launches nothing, so the list is still empty before the desktop call.
    EXPECT_TRUE(started.empty());
    NotificationHandoff::withdrawHandedOff(true);
    NotificationHandoff::setLauncherForTests(nullptr);
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "systemctl");
    // One systemctl call with a glob stops the handed-over timers at once, whatever numbers their
    // unit names carry.
    EXPECT_EQ(started[0].second, (std::vector<std::string>{"--user", "stop", "tallyrig-notify-*.timer"}));
}

TEST(NotificationHandoff, HeadlessOnlyRecordsThePendingOnes) {
    Log::setQuiet(true);
    testsupport::TempDir home;
    ASSERT_TRUE(Paths::setHome(home.path()));
    RunLoop::main().reset();
    RunLoop::main().setClock(std::make_shared<ManualClock>(1767268800.0));
    LocalNotificationCenter::shared().reset();
    EventLog::shared().clear();
    // With nothing pending the count is 0, and no "notify handoff" record is written at all.
    EXPECT_EQ(NotificationHandoff::handOffPending(false), 0);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("notify handoff").empty());
    for (double in : {30.0, 90.0}) {
        LocalNotification n;
        // Fire dates 30 and 90 seconds ahead of the manual clock keep both notifications pending.
        n.fireDate = RunLoop::main().now() + in;
        n.alertBody = "Timer done!";
        LocalNotificationCenter::shared().scheduleLocalNotification(n);
    }
    EXPECT_EQ(NotificationHandoff::handOffPending(false), 2);
    // Headless, the only trace is a single record carrying the count.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify handoff"), std::vector<std::string>{"notify handoff 2"});
    LocalNotificationCenter::shared().reset();
    RunLoop::main().reset();
}

TEST(NotificationHandoff, MarkupIsEscaped) { EXPECT_EQ(Services::escapeMarkup("a & <b> c"), "a &amp; &lt;b&gt; c"); }

// A notification server that answers GetCapabilities with the list given.
class Server : public QDBusVirtualObject {
public:
    explicit Server(QStringList caps) : caps(std::move(caps)) {}
    // An empty introspection string is returned; the test needs no description of the object.
    QString introspect(const QString&) const override { return {}; }
    // Only GetCapabilities gets an answer; returning false leaves other calls to this path
    // unhandled. answered and onAnswer let the waiting loop in bodyShownBy stop as soon as the
    // reply is sent.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() != "GetCapabilities") return false;
        c.send(m.createReply(QVariant::fromValue(caps)));
        answered = true;
        if (onAnswer) onAnswer();
        return true;
    }
    QStringList caps;
    bool answered = false;
    std::function<void()> onAnswer;
};

// Poses as the notification server on the session bus and returns the body Services would show
// once the server's capabilities have arrived.
std::string bodyShownBy(const QStringList& caps, const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server(caps);
    bus.registerVirtualObject("/org/freedesktop/Notifications", &server);
    bus.registerService("org.freedesktop.Notifications");
    Services::setDesktopIntegration(true);
    // The first call starts the capability query. Its result is ignored because the answer may not
    // be in yet.
    Services::desktopNotificationBody(body);  // asks the server (escaped until it answers)
    QEventLoop loop;
    server.onAnswer = [&] { loop.quit(); };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // If the server answered already, quit would have run before exec and the loop would wait for
    // the 10 s timer; this check skips that wait.
    if (!server.answered) loop.exec();
    // The extra event passes let the reply reach Services before the second call reads it.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const std::string later = Services::desktopNotificationBody(body);
    // Desktop integration is turned off and the name and object are unregistered, so the next call
    // of this helper can register them again.
    Services::setDesktopIntegration(false);
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
    return later;
}

TEST(NotificationHandoff, TheBodyIsEscapedOnlyForServersThatReadMarkup) {
    // The test is skipped rather than failed where there is no session bus.
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    EXPECT_EQ(bodyShownBy({"body", "body-markup"}, "Tea & <cake>"), "Tea &amp; &lt;cake&gt;");
    // Without "body-markup" in the capabilities, the body passes through unescaped.
    EXPECT_EQ(bodyShownBy({"body"}, "Tea & <cake>"), "Tea & <cake>");
}

}  // namespace
