// Desktop notifications reach the session bus's notification service. Runs only where a
// session bus is there (dbus-run-session -- ctest); skipped otherwise.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include "support/TestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"

namespace {

// A stand-in notification daemon on the same bus.
class FakeDaemon : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() != "Notify") return false;
        auto a = m.arguments();
        if (a.size() == 8) calls.push_back(a[3].toString().toStdString() + ": " + a[4].toString().toStdString());
        c.send(m.createReply(QVariant::fromValue(1u)));
        if (onCall) onCall();
        return true;
    }
    std::vector<std::string> calls;
    std::function<void()> onCall;
};

// A stand-in screensaver: Inhibit answers cookie 42; calls are recorded.
class FakeSaver : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() == "Inhibit") {
            calls.push_back("Inhibit");
            c.send(m.createReply(QVariant::fromValue(42u)));
        } else if (m.member() == "UnInhibit") {
            calls.push_back("UnInhibit " + std::to_string(m.arguments().value(0).toUInt()));
        } else {
            return false;
        }
        if (onCall) onCall();
        return true;
    }
    std::vector<std::string> calls;
    std::function<void()> onCall;
};

// Runs the Qt event loop until `n` calls arrived (bounded only against a broken bus), then
// lets the replies come back.
template <class Fake>
void waitForCalls(Fake& fake, size_t n) {
    QEventLoop loop;
    fake.onCall = [&] {
        if (fake.calls.size() >= n) loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (fake.calls.size() < n) loop.exec();
    fake.onCall = nullptr;
    QCoreApplication::processEvents();
}

}  // namespace

TEST(DesktopNotifications, ScreensaverInhibitedWhileShownWithTheIdleTimerOff) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeSaver saver;
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/ScreenSaver", &saver));
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    Application& app = Application::shared();
    app.reset();
    app.setChangeHandler([](const std::string& what) { Services::applicationChanged(what); });
    Services::setDesktopIntegration(true);
    Services::setWindowShown(true);

    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(Services::isScreenSaverInhibited());
    waitForCalls(saver, 1);
    // Whether the cookie is back by now or arrives later, it is given back.
    app.setIdleTimerDisabled(false);
    EXPECT_FALSE(Services::isScreenSaverInhibited());
    waitForCalls(saver, 2);
    EXPECT_EQ(saver.calls, (std::vector<std::string>{"Inhibit", "UnInhibit 42"}));

    // Hidden windows hold no inhibition; dropping it before the cookie arrives gives it back.
    Services::setWindowShown(false);
    app.setIdleTimerDisabled(true);
    EXPECT_FALSE(Services::isScreenSaverInhibited());
    Services::setWindowShown(true);
    Services::setWindowShown(false);
    waitForCalls(saver, 4);
    EXPECT_EQ(saver.calls, (std::vector<std::string>{"Inhibit", "UnInhibit 42", "Inhibit", "UnInhibit 42"}));

    Services::setDesktopIntegration(false);
    app.reset();
    bus.unregisterService("org.freedesktop.ScreenSaver");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
}

TEST(DesktopNotifications, ShownOverTheSessionBusOnlyWithIntegration) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeDaemon daemon;
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &daemon));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    Log::setQuiet(true);
    testsupport::TempDir home;
    ASSERT_TRUE(Paths::setHome(home.path()));
    RunLoop::main().reset();
    RunLoop::main().setClock(std::make_shared<ManualClock>());
    LocalNotificationCenter::shared().reset();
    LocalNotificationCenter::shared().setDeliveryHandler([](const LocalNotification&) {});

    Services::setDesktopIntegration(false);
    EXPECT_FALSE(Services::showDesktopNotification("Tallyrig", "off"));
    Services::setDesktopIntegration(true);
    LocalNotification n;
    n.fireDate = RunLoop::main().now() + 5;
    n.alertBody = "Timer done!";
    LocalNotificationCenter::shared().scheduleLocalNotification(n);
    RunLoop::main().runFor(6);
    // The call goes out without waiting; let the bus bring it back to our stand-in.
    // (The timer only bounds a broken bus; the loop ends as soon as the call arrives.)
    QEventLoop loop;
    daemon.onCall = [&] { loop.quit(); };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (daemon.calls.empty()) loop.exec();
    daemon.onCall = nullptr;
    EXPECT_EQ(daemon.calls, std::vector<std::string>{"Tallyrig: Timer done!"});

    Services::setDesktopIntegration(false);
    LocalNotificationCenter::shared().reset();
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
    RunLoop::main().reset();
}
