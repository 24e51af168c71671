#pragma once
// A phone shows scheduled notifications after the program has quit; a Linux desktop has no such
// service. When the program quits with notifications pending and a user service manager runs,
// each is handed over as a transient systemd timer that runs notify-send at its date; the next
// start stops those timers before the schedule is restored, so nothing shows twice. Without a
// service manager the program logs once that they show only while it runs. Headless nothing is
// started: "notify handoff N" is recorded in the EventLog.
#include <functional>
#include <string>
#include <vector>

namespace NotificationHandoff {

// "YYYY-MM-DD HH:MM:SS UTC" of a clock date (seconds since 1970).
std::string calendarTime(double date);
// The argument list (no shell) of the systemd-run call showing `body` at `date`: unit
// "tallyrig-notify-<index>", and notify-send with "--" so a body never reads as an option. The
// service manager expands "$NAME" and "${NAME}" in the command it runs: every "$" there is
// written "$$", so "Costs $5" shows as typed.
std::vector<std::string> systemdRunArguments(int index, double date, const std::string& body);
// `text` with every "$" doubled.
std::string escapeForServiceManager(const std::string& text);
// Tests: what starts a detached program (the program and its arguments) in place of QProcess;
// it returns whether the program started. Null restores QProcess.
void setLauncherForTests(std::function<bool(const std::string&, const std::vector<std::string>&)> launcher);
// Whether a user service manager runs ($XDG_RUNTIME_DIR/systemd/private).
bool userServiceManagerRuns();
// At quit: hands the pending notifications over (with desktop integration) or records them
// (headless). Returns how many were pending.
int handOffPending(bool desktop);
// At start, before the schedule is restored: stops timers an earlier run handed over.
void withdrawHandedOff(bool desktop);

}  // namespace NotificationHandoff
