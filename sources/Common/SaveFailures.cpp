/*
 * Keeps one record per failing save cause in a single process-wide state. Only the first failure
 * of a cause since it last saved is logged and may be put on the screen, and the bytes a writer
 * could not write are kept for retry. Alerts go through a queue: present appends one, and showNext
 * puts the head on the screen only when no alert is shown. Each alert's faded-out handler calls
 * showNext again, so the queue drains one alert at a time. beginQuit stops alerts, endQuit gathers
 * what is still failing into one notification, and reset forgets everything.
 */
#include "Common/SaveFailures.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "Common/CustomAlertView.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/services/Services.h"

// The error is recorded on every call, so endQuit reports the latest one. The result is true only
// on the change from not failing to failing, so a second failure in a row returns false.
bool SaveFailure::failed(int error) {
    mError = error;
    if (mFailing) return false;
    mFailing = true;
    mNotice = true;
    return true;
}

void SaveFailure::succeeded() {
    mFailing = false;
    mNotice = false;
    mError = 0;
}

// Reads and clears the flag, so it is true at most once per failure.
bool SaveFailure::takeNotice() {
    const bool notice = mNotice;
    mNotice = false;
    return notice;
}

namespace SaveFailures {
namespace {

// One failing cause. Its entry exists in the map only while the cause fails, because a save that
// goes in, or a retry that writes, erases it.
struct Cause {
    std::string title;
    SaveFailure failure;
    std::optional<std::string> kept;  // the bytes to write again at the save points
};

// An alert made and waiting for the one on the screen to go; `cause` (when set) must still be
// failing when its turn comes, and `said` is logged once it is on the screen.
struct Waiting {
    std::shared_ptr<CustomAlertView> alert;
    std::string cause;
    std::string said;
};

struct State {
    std::map<std::string, Cause> causes;
    std::deque<Waiting> waiting;
    std::weak_ptr<CustomAlertView> shown;
    bool quitting = false;
};

State& state() {
    static State s;
    return s;
}

// Shows the head of the queue unless the program is quitting or an alert is still on the screen.
// Alerts whose cause saved meanwhile, and any that did not go on the screen, are dropped and the
// next is tried.
void showNext() {
    State& s = state();
    if (s.quitting) return;
    if (auto a = s.shown.lock(); a && a->isShown()) return;
    while (!s.waiting.empty()) {
        Waiting next = std::move(s.waiting.front());
        s.waiting.pop_front();
        View* v = next.alert->view();
        // Saved meanwhile: nothing to say any more.
        if (!next.cause.empty() && !s.causes.count(next.cause)) {
            v->removeFromSuperview();
            continue;
        }
        // Over whatever came on the screen while it waited.
        if (View* host = v->superview()) host->bringSubviewToFront(v);
        next.alert->show();
        if (!next.alert->isShown()) continue;
        s.shown = next.alert;
        if (!next.said.empty()) Log::info("Said on the screen: " + next.said);
        return;
    }
}

// Made now, shown now or once the alert on the screen has gone.
std::shared_ptr<CustomAlertView> present(const std::string& text, CustomAlertViewDelegate* delegate,
                                         const std::string& cause, const std::string& said = "") {
    auto alert = CustomAlertView::alertWith(text, {LocalizedString("OK")});
    if (!alert || !alert->hostView()) return nullptr;
    alert->setDelegate(delegate);
    // This handler moves the queue on: when the shown alert fades out it is forgotten and the next
    // waiting one is shown.
    alert->setFadedOutHandler([] {
        state().shown.reset();
        showNext();
    });
    state().waiting.push_back({alert, cause, said});
    showNext();
    return alert;
}

}  // namespace

std::string reason(int error) { return std::string(std::strerror(error != 0 ? error : EIO)) + "."; }

std::string message(const std::string& title, int error) { return title + "\n" + reason(error); }

// Capitalises the first byte and adds a full stop only when one is missing: "disk full" gives
// "Disk full.", and "Disk full." stays as it is.
std::string sentence(const std::string& why) {
    if (why.empty()) return reason(EIO);
    std::string out = why;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    if (out.back() != '.') out += '.';
    return out;
}

std::shared_ptr<CustomAlertView> report(const std::string& cause, const char* title, bool saved, int error) {
    State& s = state();
    // Erasing the entry drops the cause's kept bytes and failure state together; the log line
    // comes only when the cause had been failing.
    if (saved) {
        if (s.causes.erase(cause) > 0) Log::info("Saved " + cause + " again");
        return nullptr;
    }
    Cause& c = s.causes[cause];
    c.title = title;
    // Already failing: the new error is recorded but nothing is said again.
    if (!c.failure.failed(error)) return nullptr;
    c.failure.takeNotice();
    Log::info(cause + " could not be saved (" + reason(error) +
              "); what it holds is kept in memory and written again at the next change or save point");
    if (s.quitting) return nullptr;
    // Another file of the same kind failing already has been said.
    for (const auto& [other, o] : s.causes)
        if (other != cause && o.title == c.title) return nullptr;
    return present(message(LocalizedString(title), error), nullptr, cause, c.title + " (" + reason(error) + ")");
}

std::shared_ptr<CustomAlertView> report(const std::string& path, const char* title, bool saved, int error,
                                        std::string bytes) {
    if (!saved) state().causes[path].kept = std::move(bytes);
    return report(path, title, saved, error);
}

std::optional<std::string> kept(const std::string& path) {
    const State& s = state();
    const auto it = s.causes.find(path);
    return it != s.causes.end() ? it->second.kept : std::nullopt;
}

void retry() {
    State& s = state();
    // Paths are gathered first because erasing from the map inside the loop over it would
    // invalidate the loop's iterator.
    std::vector<std::string> paths;
    for (const auto& [cause, c] : s.causes)
        if (c.kept) paths.push_back(cause);
    for (const std::string& path : paths) {
        const auto it = s.causes.find(path);
        if (Files::writeAtomically(path, *it->second.kept)) {
            s.causes.erase(it);
            Log::info("Saved " + path + " again");
        } else {
            // Still failing, so failed() only records this write's errno for endQuit and raises no
            // new alert.
            it->second.failure.failed(errno);
        }
    }
}

bool isFailing(const std::string& cause) { return state().causes.count(cause) > 0; }

std::shared_ptr<CustomAlertView> showAlert(const std::string& title, const std::string& why,
                                           CustomAlertViewDelegate* delegate) {
    if (state().quitting) return nullptr;
    return present(why.empty() ? title : title + "\n" + why, delegate, "");
}

void beginQuit() {
    State& s = state();
    s.quitting = true;
    for (const Waiting& w : s.waiting) w.alert->view()->removeFromSuperview();
    s.waiting.clear();
}

void endQuit() {
    State& s = state();
    std::string body;
    std::vector<std::string> said;
    for (const auto& [cause, c] : s.causes) {
        const std::string line = LocalizedString(c.title) + " " + reason(c.failure.error());
        // Identical lines are said once: two session files failing with the same error make one
        // line, and with different errors two.
        if (std::find(said.begin(), said.end(), line) != said.end()) continue;
        said.push_back(line);
        body += (body.empty() ? "" : "\n") + line;
    }
    if (body.empty()) return;
    Log::printf("Quit with what could not be saved: %s", Log::escaped(body).c_str());
    Services::showDesktopNotificationBeforeQuit("Tallyrig", body);
}

void reset() {
    State& s = state();
    s.causes.clear();
    s.waiting.clear();  // their window is gone with the last start
    s.shown.reset();
    s.quitting = false;
}

}  // namespace SaveFailures
