// The advertising service's process-wide state: the house-ad switch, the settings file and
// the request counter.
#include "platform/services/Advertising.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace Advertising {
namespace {

// There is one State for the process. settingsRead makes settings() load the files once, until
// reset clears the flag or reloadSettings runs again.
struct State {
    bool house = false;
    bool settingsRead = false;
    Value settings = Value::dictionary();
    int requests = 0;
    int interstitialFailures = 0;
    // Before any failure, interstitialAnswerDue() is −1e300 plus a backoff of 0, which lies long
    // before any clock time.
    double lastInterstitialFailure = -1e300;
};

// A function-local static is built on first use.
State& state() {
    static State s;
    return s;
}

// Reads one settings file; a corrupt one is logged and ignored.
void mergeFrom(const std::string& path, Value& into) {
    // A missing or empty path is skipped without a log entry. Only an existing file that fails to
    // parse as a dictionary is logged.
    if (path.empty() || !Files::exists(path)) return;
    auto v = PropertyList::read(path);
    if (!v || !v->isDictionary()) {
        Log::printf("Advertising: ignoring unreadable settings file %s", path.c_str());
        return;
    }
    // A later value overwrites an earlier one for the same key, so the order of the merges decides
    // precedence.
    for (auto& [k, val] : v->dictionaryValue()) into.set(k, val);
}

}  // namespace

void setHouseAdsEnabled(bool on) { state().house = on; }
bool houseAdsEnabled() { return state().house; }

void reloadSettings() {
    State& s = state();
    // The dictionary is cleared first, so keys removed from the files do not linger after a
    // reload.
    s.settings = Value::dictionary();
    // The bundle's ads.plist comes first. The library's ads.plist, read only when a home is set,
    // overrides it key by key.
    mergeFrom(Paths::bundleResource("ads", "plist"), s.settings);
    if (!Paths::home().empty())
        mergeFrom(Files::appendingPathComponent(Paths::library(), "ads.plist"), s.settings);
    // The flag is set even when no file exists, so settings() does not re-read on every call.
    s.settingsRead = true;
}

const Value& settings() {
    if (!state().settingsRead) reloadSettings();
    return state().settings;
}

std::string setting(const std::string& key) { return settings()[key].stringValue(); }

double retryDelay() { return 30.0; }

double backoffAfter(int n) {
    if (n <= 0) return 0;
    // For example, n=1 gives 30 × 2⁰ = 30 and n=3 gives 30 × 4 = 120. Capping the exponent at 30
    // keeps ldexp finite, and the result is capped at kMaxBackoff.
    return std::min(retryDelay() * std::ldexp(1.0, std::min(n - 1, 30)), kMaxBackoff);
}

double interstitialBackoff() { return backoffAfter(state().interstitialFailures); }

double interstitialAnswerDue() { return state().lastInterstitialFailure + interstitialBackoff(); }

void noteInterstitialResult(bool loaded, double now) {
    State& s = state();
    if (loaded) {
        // A success only clears the count. With no failures the backoff is 0, so the stale time
        // does no harm.
        s.interstitialFailures = 0;
        return;
    }
    ++s.interstitialFailures;
    s.lastInterstitialFailure = now;
}

int requestCount() { return state().requests; }

// Counted by every load (AdView and Interstitial).
void noteRequest() { ++state().requests; }

void reset() {
    State& s = state();
    s.house = false;
    s.requests = 0;
    s.interstitialFailures = 0;
    s.lastInterstitialFailure = -1e300;
    // With the flag cleared, the next settings() call reads the files again.
    s.settingsRead = false;
    s.settings = Value::dictionary();
}

}  // namespace Advertising
