/*
 * Hands local notifications that are still due to the user's systemd service manager, so they can
 * appear as desktop notifications after the program stops. handOffPending creates one transient
 * systemd-run timer for each pending notification, and each timer runs notify-send with that
 * notification's body. withdrawHandedOff stops all such timers and must run before the schedule is
 * armed again. Every process start goes through startDetached, which uses the test launcher when
 * one is set and QProcess otherwise.
 */
#include "platform/services/NotificationHandoff.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"

#include <QProcess>
#include <QStringList>

namespace NotificationHandoff {
namespace {
QStringList toQt(const std::vector<std::string>& args) {
    QStringList out;
    for (const std::string& a : args) out << QString::fromStdString(a);
    return out;
}

std::function<bool(const std::string&, const std::vector<std::string>&)>& launcher() {
    // The launcher stays empty until setLauncherForTests sets it; setting an empty function brings
    // back real process starts.
    static std::function<bool(const std::string&, const std::vector<std::string>&)> l;
    return l;
}

bool startDetached(const std::string& program, const std::vector<std::string>& args) {
    if (launcher()) return launcher()(program, args);
    // The program starts without a shell and without waiting, so its arguments reach it as given.
    return QProcess::startDetached(QString::fromStdString(program), toQt(args));
}
}  // namespace

void setLauncherForTests(std::function<bool(const std::string&, const std::vector<std::string>&)> l) {
    launcher() = std::move(l);
}

std::string escapeForServiceManager(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Each '$' is doubled so the service manager does not expand it as a variable: "$5"
        // becomes "$$5".
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

std::string calendarTime(double date) {
    // The time is given in whole seconds in UTC for --on-calendar: 0 gives "1970-01-01 00:00:00
    // UTC".
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::vector<std::string> systemdRunArguments(int index, double date, const std::string& body) {
    // The unit name carries index, giving "--unit=tallyrig-notify-2" for the second notification;
    // escaping applies only to the words after "--", and notify-send's own "--" stops a body that
    // starts with '-' from being read as an option.
    std::vector<std::string> args = {"--user", "--unit=tallyrig-notify-" + std::to_string(index),
                                      "--on-calendar=" + calendarTime(date), "--"};
    // The command after the first "--" is what the service manager expands when it runs it.
    for (const std::string& a : {std::string("notify-send"), std::string("-a"), std::string("Tallyrig"), std::string("--"),
                                 std::string("Tallyrig"), body})
        args.push_back(escapeForServiceManager(a));
    return args;
}

bool userServiceManagerRuns() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The user manager counts as running when XDG_RUNTIME_DIR is set, is not empty, and holds
    // systemd/private.
    return runtime && *runtime && Files::exists(std::string(runtime) + "/systemd/private");
}

int handOffPending(bool desktop) {
    const double now = RunLoop::main().now();
    std::vector<LocalNotification> pending;
    // Only notifications whose fire date is after now are kept; past ones are left out.
    for (const LocalNotification& n : LocalNotificationCenter::shared().scheduledLocalNotifications())
        if (n.fireDate > now) pending.push_back(n);
    if (pending.empty()) return 0;
    EventLog::shared().record("notify handoff %zu", pending.size());
    // The result is the count of pending notifications whether or not any was handed off; without
    // a desktop they are only logged.
    if (!desktop) return static_cast<int>(pending.size());
    if (!userServiceManagerRuns()) {
        // This message is logged once per process, however often the function runs.
        static bool told = false;
        if (!told) Log::printf("Timer notifications show only while Tallyrig runs (no user service manager)");
        told = true;
        return static_cast<int>(pending.size());
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        const std::string body = Services::desktopNotificationBody(pending[i].alertBody);
        // Unit numbers follow the position in pending, starting at 1; a failed start is logged and
        // the loop goes on.
        if (!startDetached("systemd-run", systemdRunArguments(static_cast<int>(i) + 1, pending[i].fireDate, body)))
            Log::printf("Could not hand a notification over to systemd-run");
    }
    return static_cast<int>(pending.size());
}

void withdrawHandedOff(bool desktop) {
    if (!desktop || !userServiceManagerRuns()) return;
    // Asked before the schedule is armed again (a timer left running would show twice), but not
    // waited for: the start never stalls on the service manager, which answers in milliseconds,
    // long before the nearest restored notification is due.
    if (!startDetached("systemctl", {"--user", "stop", "tallyrig-notify-*.timer"}))
        Log::printf("Could not ask systemctl to withdraw the notifications handed over");
}

}  // namespace NotificationHandoff
