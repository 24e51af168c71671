#pragma once
// How the program reaches the desktop: URL opening, desktop notifications and the
// screensaver inhibition. The host says whether a desktop is there (the window) or not
// (headless: everything is only recorded in the EventLog). Main thread only.
#include <functional>
#include <string>

namespace Services {

// Window mode: URLs go to the desktop's opener, notifications to the notification daemon,
// and a disabled idle timer inhibits the screensaver (each over D-Bus when a session bus is
// there). Off by default (headless and tests).
void setDesktopIntegration(bool on);
bool desktopIntegration();

// Installs the URL opener into Application::shared() and readies the services for a start
// (saved notifications rearmed, analytics and rating counts and ad settings read afresh);
// the host calls it once at start, after the home and the clock are set.
void install();

// Schemes the program hands on: http, https, mailto, sms, tel, maps. Others are refused.
bool canOpenURL(const std::string& url);
// Records "url <url>" and, with desktop integration, hands it to the desktop's opener
// (never through a shell). False for an empty, malformed or refused URL. When the desktop
// answers that nothing took it, the user is told in an alert that shows the address.
bool openURL(const std::string& url);
// Hands a file to the desktop's opener for its type (recorded as "open <path>"; headless only
// recorded). False when the file is missing; nothing taking it is told as for an address.
bool openFile(const std::string& path);

// What hands an address (a file as its file:// address) to the desktop: it calls `answer`,
// at once or later on the main thread, with whether something took it. With desktop
// integration the default runs xdg-open (as one argument; its exit status is the answer, and
// one still running after a few seconds has started a program in its foreground, so it took
// it), else Qt's own choice of opener; without it nothing leaves the program and every
// hand-off counts as taken. An address nothing took is logged, recorded as
// "not opened <address>" and shown to the user in an alert.
using DesktopOpener = std::function<void(const std::string& address, std::function<void(bool taken)> answer)>;
// Another opener (tests: a desktop where nothing opens an address); empty gives the default back.
void setDesktopOpener(DesktopOpener opener);

// The host forwards Application's change handler here: "badge" records "badge N",
// "idleTimer" records "idle-timer disabled|enabled" and updates the screensaver inhibition;
// "background"/"foreground" darken the torch and let it light again, "terminate" switches it off.
void applicationChanged(const std::string& what);
// The window is shown (or hidden/closed): the inhibition holds only while it is shown.
void setWindowShown(bool shown);
// Whether the screensaver is inhibited now (over D-Bus, or would be without a bus).
bool isScreenSaverInhibited();

// Shows a desktop notification (org.freedesktop.Notifications) when desktop integration is
// on and a session bus is there; false otherwise.
bool showDesktopNotification(const std::string& summary, const std::string& body);
// The same for the program's last words as it quits (a save that could not be written): recorded
// "notify quit \"BODY\"" in the EventLog, and sent and waited for (at most a second), as the
// program ends right after and a message still queued would be lost.
bool showDesktopNotificationBeforeQuit(const std::string& summary, const std::string& body);
// The body as the desktop's notification server shows it: &, < and > escaped when the server
// reads markup in bodies (assumed until it has answered), plain otherwise.
std::string desktopNotificationBody(const std::string& body);
std::string escapeMarkup(const std::string& text);

}
