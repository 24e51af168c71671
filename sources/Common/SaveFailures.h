#pragma once
// A save that cannot be written (a full or read-only home) is said on the screen, not only in
// the log: once for each cause, as the program's title over the system's reason ("The settings
// could not be saved." over "No space left on device."), and not again until a save of that
// cause has gone in. What the person did is not lost once there is room: it is written again at
// the writer's next change and at every save point (an instrument switch, the settings closing,
// the background, quit). The settings and the timer slots are written there from memory; every
// other writer leaves here the bytes it tried to write, and retry writes them, even once the
// instrument that made them has gone.
//
// At quit the window is going and an alert would never be seen: what still cannot be saved after
// the quit's own tries is said in one desktop notification instead, each with the reason of its
// last try (recorded "notify quit ..." headless).
//
// Causes sharing a title (the timers' slot files and session files) are said once between them.
// One alert is on the screen at a time; another waits behind it. Main thread only.
#include <memory>
#include <optional>
#include <string>

class CustomAlertView;
class CustomAlertViewDelegate;

// One writer's failures: the first since the last save that went in is to be said.
class SaveFailure {
public:
    // A save failed with `error` (errno). True when it is to be said: the first failure since
    // the last save that went in.
    bool failed(int error);
    // A save went in: the next failure is said again.
    void succeeded();
    // True once for a failure still to be said (and not since a save went in).
    bool takeNotice();
    bool isFailing() const { return mFailing; }
    int error() const { return mError; }

private:
    bool mFailing = false;
    bool mNotice = false;
    int mError = 0;
};

namespace SaveFailures {

// The titles, keys of the strings table.
inline constexpr const char* kSettingsTitle = "The settings could not be saved.";
inline constexpr const char* kTimersTitle = "The timers could not be saved.";
inline constexpr const char* kStopwatchTitle = "The stopwatch could not be saved.";
inline constexpr const char* kCalibrationTitle = "The calibration could not be saved.";

// The system's words for `error`, as a sentence: "No space left on device." (English: the host
// keeps the system's messages so). 0 reads as an input/output error.
std::string reason(int error);
// `title` (localised) over the reason: the text of every save-failure alert.
std::string message(const std::string& title, int error);
// A reason worded for a person ("not a regular file") as a sentence: "Not a regular file."
std::string sentence(const std::string& why);

// What a writer calls after each save: `saved`, or the failure with its errno. `cause` names
// the file. The first failure of `cause` since one of its saves went in shows the alert `title`
// over the reason (or queues it behind the one on the screen), unless a cause of the same title
// is failing already and was said. `title` is a key of the strings table. The alert made, if any.
std::shared_ptr<CustomAlertView> report(const std::string& cause, const char* title, bool saved, int error);
// The same for a writer of a whole file whose own next save may never come (the sessions, the
// alarm schedule, the calibration): when the save of `path` did not go in, `bytes`, what it tried
// to write, are kept and written again at every save point until a save of `path` goes in.
std::shared_ptr<CustomAlertView> report(const std::string& path, const char* title, bool saved, int error,
                                        std::string bytes);
// What is kept for `path` while it cannot be written: newer than the file, so a reader takes it.
std::optional<std::string> kept(const std::string& path);
// A save point (saveSettingsAndTimerCells): every file kept is written again; one that still
// fails keeps the reason of this try.
void retry();
// Whether `cause` is failing now (its last save did not go in).
bool isFailing(const std::string& cause);

// An alert of `title` (localised) over the reason, for a writer that shows its own (an instrument
// pausing behind it, an action that changed nothing): shown now, or once the save-failure alert on
// the screen has gone. Null when none could be made (no window, or quitting).
std::shared_ptr<CustomAlertView> showAlert(const std::string& title, const std::string& reason,
                                           CustomAlertViewDelegate* delegate);

// The program is quitting: from here on no alert is shown, and endQuit says in one desktop
// notification what still cannot be saved.
void beginQuit();
void endQuit();
// Forgets every failure (a new start of the program).
void reset();

}  // namespace SaveFailures
