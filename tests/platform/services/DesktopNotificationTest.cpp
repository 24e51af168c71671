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

}  // namespace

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
