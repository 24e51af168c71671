#include "platform/services/Services.h"

#include "platform/devices/EventLog.h"
#include "platform/foundation/Paths.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/NotificationHandoff.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace Services {
namespace {

struct State {
    bool desktop = false;
    bool windowShown = false;
    bool inhibited = false;
    uint cookie = 0;
    bool haveCookie = false;
    bool inhibitPending = false;  // an Inhibit call awaits its cookie
    std::unique_ptr<QDBusPendingCall> capabilities;  // the notification server's, asked once
    DesktopOpener opener;  // set by tests; else the default
};

State& state() {
    static State s;
    return s;
}

bool sessionBus() { return QDBusConnection::sessionBus().isConnected(); }

QDBusMessage saverCall(const char* method) {
    return QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                          "org.freedesktop.ScreenSaver", method);
}

void unInhibit() {
    State& s = state();
    if (!s.haveCookie) return;
    QDBusMessage m = saverCall("UnInhibit");
    m << s.cookie;
    QDBusConnection::sessionBus().send(m);
    s.haveCookie = false;
}

// The calls go out without waiting (a hung screensaver must not stall the main thread); the
// cookie arrives later, and if the inhibition was dropped meanwhile it is given back at once.
void updateInhibition() {
    State& s = state();
    const bool want = s.windowShown && Application::shared().isIdleTimerDisabled();
    if (want == s.inhibited) return;
    s.inhibited = want;
    if (!s.desktop || !sessionBus()) return;
    if (!want) {
        unInhibit();
        return;
    }
    if (s.haveCookie || s.inhibitPending) return;
    QDBusMessage m = saverCall("Inhibit");
    m << QString("tallyrig") << QString("An instrument is running");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m));
    s.inhibitPending = true;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        State& st = state();
        st.inhibitPending = false;
        QDBusPendingReply<uint> r = *w;
        if (!r.isError()) {
            st.cookie = r.value();
            st.haveCookie = true;
            if (!st.inhibited) unInhibit();
        }
        w->deleteLater();
    });
}

// How long an opener may run before its exit stops being an answer: xdg-open that finds
// nothing fails at once, one that starts a browser in its foreground runs as long as it does.
constexpr int kOpenerPatienceMs = 4000;

// The desktop's opener: xdg-open, watched for its exit status; without it, Qt's own search
// for a browser or launcher (its note that it found none goes to the log only).
void openOnDesktop(const std::string& address, std::function<void(bool)> answer) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        answer(QDesktopServices::openUrl(url));
        return;
    }
    // No parent: a run that outlives the program is left running, never killed at exit. Its
    // output goes nowhere, so a browser it started never writes into a closed pipe.
    auto* process = new QProcess;
    auto answered = std::make_shared<bool>(false);
    auto give = [answered, answer = std::move(answer)](bool taken) {
        if (*answered) return;
        *answered = true;
        answer(taken);
    };
    process->setProgram(xdgOpen);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, give](int code, QProcess::ExitStatus status) {
        const bool taken = status == QProcess::NormalExit && code == 0;
        if (!taken) Log::infof("Services: xdg-open ended with status %d", status == QProcess::NormalExit ? code : -1);
        give(taken);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, give](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        Log::info("Services: xdg-open could not be started");
        give(false);
        process->deleteLater();
    });
    QTimer::singleShot(kOpenerPatienceMs, process, [give] { give(true); });
    process->start();
}

// Nothing took the address: the user sees it in an alert rather than nothing at all.
void tellNotOpened(const std::string& address, bool isFile) {
    Log::info("Services: nothing could open " + address);
    EventLog::shared().record("not opened " + address);
    auto alert = makeWith<AlertView>(
        &AlertView::initWithTitle, std::string(isFile ? "Cannot Open the File" : "Cannot Open the Address"),
        std::string(isFile ? "Nothing on this computer could open the file:\n" : "Nothing on this computer could open the address:\n") +
            address,
        std::string("OK"), std::vector<std::string>{});
    if (alert) alert->show();
}

// Hands the address on: to the opener a test set, else to the desktop's when there is one;
// without a desktop it counts as taken.
void handOff(const std::string& address, const std::string& shown, bool isFile) {
    auto answer = [shown, isFile](bool taken) {
        if (!taken) tellNotOpened(shown, isFile);
    };
    State& s = state();
    if (s.opener) {
        DesktopOpener opener = s.opener;  // the opener may replace itself
        opener(address, answer);
    } else if (s.desktop) {
        openOnDesktop(address, answer);
    }
}

}  // namespace

void setDesktopOpener(DesktopOpener opener) { state().opener = std::move(opener); }

void setDesktopIntegration(bool on) {
    state().desktop = on;
    if (!on) state().capabilities.reset();  // asked again of the next session's server
}
bool desktopIntegration() { return state().desktop; }

void install() {
    Application::shared().setURLOpener([](const std::string& url) { return openURL(url); });
    // A start begins without trackers or counts held over from an earlier session in this
    // process; the home and the clock are set by now, so the saved state is read afresh.
    Analytics::shared().reset();
    RatingPrompt::reset();
    Advertising::reloadSettings();
    NotificationHandoff::withdrawHandedOff(state().desktop);
    LocalNotificationCenter::shared().restoreSchedule();
}

bool canOpenURL(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (url.empty() || !u.isValid()) return false;
    const QString scheme = u.scheme().toLower();
    static const QStringList allowed = {"http", "https", "mailto", "sms", "tel", "maps"};
    if (!allowed.contains(scheme)) return false;
    // A web address needs a host; "http:" alone would only puzzle the desktop's opener.
    if ((scheme == "http" || scheme == "https") && u.host().isEmpty()) return false;
    return true;
}

bool openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        Log::printf("refused to open URL \"%s\"", url.c_str());
        return false;
    }
    EventLog::shared().record("url " + url);
    handOff(url, url, false);
    return true;
}

bool openFile(const std::string& path) {
    if (path.empty() || !Files::exists(path)) return false;
    EventLog::shared().record("open " + path);
    handOff(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString(), path, true);
    return true;
}

void applicationChanged(const std::string& what) {
    Application& app = Application::shared();
    if (what == "badge") {
        EventLog::shared().record("badge %ld", (long)app.applicationIconBadgeNumber());
    } else if (what == "idleTimer") {
        EventLog::shared().record(app.isIdleTimerDisabled() ? "idle-timer disabled" : "idle-timer enabled");
        updateInhibition();
    } else if (what == "background" || what == "foreground") {
        // The torch goes dark in the background and cannot be lit there.
        Torch::shared().setApplicationInBackground(what == "background");
    } else if (what == "terminate") {
        Torch::shared().switchOffForExit();
    }
}

void setWindowShown(bool shown) {
    state().windowShown = shown;
    updateInhibition();
}

bool isScreenSaverInhibited() { return state().inhibited; }

bool showDesktopNotification(const std::string& summary, const std::string& body) {
    if (!state().desktop || !sessionBus()) return false;
    // Sent without waiting for the reply: a slow notification daemon must not stall the
    // main thread (and with it the instruments).
    QDBusMessage msg = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                      "org.freedesktop.Notifications", "Notify");
    msg << QString("Tallyrig") << 0u << QString() << QString::fromStdString(summary) << QString::fromStdString(desktopNotificationBody(body))
        << QStringList() << QVariantMap() << int(-1);
    return QDBusConnection::sessionBus().send(msg);
}

bool showDesktopNotificationBeforeQuit(const std::string& summary, const std::string& body) {
    EventLog::shared().record("notify quit " + eventQuote(body));
    if (!state().desktop || !sessionBus()) return false;
    QDBusMessage msg = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                      "org.freedesktop.Notifications", "Notify");
    msg << QString("Tallyrig") << 0u << QString() << QString::fromStdString(summary)
        << QString::fromStdString(desktopNotificationBody(body)) << QStringList() << QVariantMap() << int(-1);
    // The program ends right after: waited for, so the message is not lost in the send queue,
    // but never long (the window is closing).
    const QDBusMessage reply = QDBusConnection::sessionBus().call(msg, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::string escapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string desktopNotificationBody(const std::string& body) {
    State& s = state();
    if (s.desktop && sessionBus() && !s.capabilities) {
        QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                          "org.freedesktop.Notifications", "GetCapabilities");
        s.capabilities = std::make_unique<QDBusPendingCall>(QDBusConnection::sessionBus().asyncCall(ask));
    }
    // Until the server has answered, escaping is the safe side: markup would swallow text.
    if (s.capabilities && s.capabilities->isFinished()) {
        const QDBusPendingReply<QStringList> reply(*s.capabilities);
        if (reply.isValid() && !reply.value().contains("body-markup")) return body;
    }
    return escapeMarkup(body);
}

}  // namespace Services
