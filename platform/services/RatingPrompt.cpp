// The rating prompt: counts uses and significant events (kept in
// Library/Preferences/RatingPrompt.plist), and when the configured thresholds are met asks the
// user once; the answer is remembered. In the window the question is a system alert; headless
// it is only recorded and counts as "remind me later".
#include "platform/services/RatingPrompt.h"

#include <algorithm>

#include "platform/devices/EventLog.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Advertising.h"
#include "platform/services/Services.h"
#include "platform/ui/AlertView.h"

namespace RatingPrompt {
namespace {

// One process-wide instance. loadedHome ties the counts to the home directory they were read from,
// dates are seconds on RunLoop::main().now(), and showing blocks a second alert while one is open.
struct State {
    Configuration config;
    bool loaded = false;
    std::string loadedHome;
    double firstUse = 0;
    int uses = 0;
    int events = 0;
    bool rated = false;
    bool declined = false;
    double remindAfter = 0;
    bool showing = false;
};

State& state() {
    static State s;
    return s;
}

// In the registry of the program's own files.
const OwnFiles::File kRatingPromptFile("Library/Preferences", "RatingPrompt.plist");

// Gives an empty path when there is no home, in which case save writes nothing and load keeps its
// defaults.
std::string statePath() {
    if (Paths::home().empty()) return "";
    return Files::appendingPathComponent(Files::appendingPathComponent(Paths::library(), "Preferences"),
                                         kRatingPromptFile.name());
}

// Rewrites every field each time, after making the directory, under the keys that load reads.
void save() {
    State& s = state();
    const std::string path = statePath();
    if (path.empty()) return;
    Value v = Value::dictionary();
    v.set("firstUse", Value::date(s.firstUse));
    v.set("uses", s.uses);
    v.set("significantEvents", s.events);
    v.set("rated", s.rated);
    v.set("declined", s.declined);
    v.set("remindAfter", Value::date(s.remindAfter));
    Files::makeDirectories(Files::deletingLastPathComponent(path));
    PropertyList::write(path, v);
}

// The counts of this home; a missing or unreadable file starts afresh.
void load() {
    State& s = state();
    // Reloads whenever Paths::home() differs from the home last loaded. Defaults are set first, so
    // a missing or unreadable file starts at zero with firstUse set to now.
    if (s.loaded && s.loadedHome == Paths::home()) return;
    s.loaded = true;
    s.loadedHome = Paths::home();
    s.firstUse = RunLoop::main().now();
    s.uses = s.events = 0;
    s.rated = s.declined = false;
    s.remindAfter = 0;
    const std::string path = statePath();
    if (path.empty() || !Files::exists(path)) return;
    auto v = PropertyList::read(path);
    if (!v || !v->isDictionary()) return;
    if ((*v)["firstUse"].isDate()) s.firstUse = (*v)["firstUse"].dateValue();
    // Negative stored counts are clamped to 0.
    s.uses = std::max(0, (*v)["uses"].intValue());
    s.events = std::max(0, (*v)["significantEvents"].intValue());
    s.rated = (*v)["rated"].boolValue();
    s.declined = (*v)["declined"].boolValue();
    s.remindAfter = (*v)["remindAfter"].dateValue();
}

void remindLater() {
    State& s = state();
    // timeBeforeReminding is in days; for example, 1 schedules now + 86400 s.
    s.remindAfter = RunLoop::main().now() + s.config.timeBeforeReminding * 86400.0;
    save();
}

void maybePrompt(bool canPrompt) {
    State& s = state();
    if (!canPrompt || s.showing) return;
    const double now = RunLoop::main().now();
    // With the header defaults (30 days, 20 uses, events -1), the prompt is due once there are 20
    // uses and 30 days since the first use, if the user has not rated or declined and no reminder
    // wait is pending. A negative event threshold ignores events.
    bool due = !s.rated && !s.declined && now >= s.remindAfter && s.uses >= s.config.usesUntilPrompt &&
               now - s.firstUse >= s.config.daysUntilPrompt * 86400.0 &&
               (s.config.significantEventsUntilPrompt < 0 || s.events >= s.config.significantEventsUntilPrompt);
    // Debug mode prompts even after the user has rated or declined.
    if (s.config.debug) due = true;
    if (!due) return;
    EventLog::shared().record("rating prompt");
    if (!Services::desktopIntegration()) {
        remindLater();
        return;
    }
    auto alert = makeWith<AlertView>(&AlertView::initWithTitle, std::string("Rate Tallyrig"),
                                     std::string("If you enjoy using Tallyrig, would you mind taking a moment to rate it?"),
                                     std::string("No, Thanks"),
                                     std::vector<std::string>{"Rate It Now", "Remind Me Later"});
    // A failed alert counts as remind later, so the prompt is tried again after the wait.
    if (!alert) {
        remindLater();
        return;
    }
    s.showing = true;
    // Index 1 calls rateApp and 2 postpones; any other index declines for good.
    alert->onDidDismissWithButtonIndex = [](AlertView*, int index) {
        State& st = state();
        st.showing = false;
        if (index == 1) {
            rateApp();
        } else if (index == 2) {
            EventLog::shared().record("rating remind");
            remindLater();
        } else {
            EventLog::shared().record("rating declined");
            st.declined = true;
            save();
        }
    };
    alert->show();
}

// Loads first, so the increment lands on the current home's counts.
void countUse() {
    load();
    ++state().uses;
    save();
}

}  // namespace

// Replaces the whole configuration, then loads this home's counts.
void configure(const Configuration& c) {
    state().config = c;
    load();
    EventLog::shared().record("rating configure %s days %g uses %d events %d remind %g debug %d",
                              eventWord(c.appId).c_str(), c.daysUntilPrompt, c.usesUntilPrompt,
                              c.significantEventsUntilPrompt, c.timeBeforeReminding, c.debug ? 1 : 0);
}

const Configuration& configuration() { return state().config; }

// Each launch and each foreground entry counts one use, which uses() reports.
void appLaunched(bool canPromptForRating) {
    countUse();
    EventLog::shared().record("rating launched %d", canPromptForRating ? 1 : 0);
    maybePrompt(canPromptForRating);
}

void appEnteredForeground(bool canPromptForRating) {
    countUse();
    EventLog::shared().record("rating foreground %d", canPromptForRating ? 1 : 0);
    maybePrompt(canPromptForRating);
}

void userDidSignificantEvent(bool canPromptForRating) {
    load();
    ++state().events;
    save();
    EventLog::shared().record("rating event %d", canPromptForRating ? 1 : 0);
    maybePrompt(canPromptForRating);
}

// Marks the app as rated for good, then opens StoreURL only when the advertising settings give
// one.
void rateApp() {
    load();
    EventLog::shared().record("rating rate");
    state().rated = true;
    save();
    const std::string url = Advertising::setting("StoreURL");
    if (!url.empty()) Services::openURL(url);
}

int uses() {
    load();
    return state().uses;
}

// Clears the configuration as well as the counts; since loaded is then false, the next call reads
// the file again.
void reset() {
    State& s = state();
    s = State();
}

}  // namespace RatingPrompt

namespace AppConfiguration {
// Does nothing but record the call.
void configure() { EventLog::shared().record("config configure"); }
}
