// Analytics that never leave the machine: hits are recorded in the EventLog as they are sent
// and written to Library/Logs/analytics.log when dispatched.
#include "platform/services/Analytics.h"

#include <ctime>

#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Negative times clamp to the epoch, and the result is rendered in UTC. For example, 0 gives
// "1970-01-01T00:00:00Z".
std::string isoStamp(double t) {
    std::time_t s = std::time_t(t < 0 ? 0 : t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// An absent field yields "", the same as an empty one.
std::string field(const std::map<std::string, std::string>& hit, const char* key) {
    auto it = hit.find(key);
    return it == hit.end() ? "" : it->second;
}

// One hit as the text after the stamp and tracking id; quoted parts cannot break the line.
std::string describe(const std::map<std::string, std::string>& hit) {
    const std::string type = field(hit, kAnalyticsHitType);
    if (type == "screenview") {
        return "screenview " + eventWord(field(hit, kAnalyticsScreenName));
    }
    if (type == "event") {
        // The value is written bare, or as "-" when the builder left it out.
        std::string value = field(hit, "&ev");
        return "event " + eventQuote(field(hit, "&ec")) + " " + eventQuote(field(hit, "&ea")) + " " +
               eventQuote(field(hit, "&el")) + " " + (value.empty() ? "-" : value);
    }
    // Any other type is printed as its type alone, and a hit with no type as "hit".
    return eventWord(type.empty() ? "hit" : type);
}

}  // namespace

// ---- tracker ----

void AnalyticsTracker::set(const std::string& f, const std::string& value) {
    // Erasing on an empty value makes get return "" as for a field never set, and send copies no
    // empty field.
    if (value.empty())
        mFields.erase(f);
    else
        mFields[f] = value;
}

std::string AnalyticsTracker::get(const std::string& f) const {
    auto it = mFields.find(f);
    return it == mFields.end() ? "" : it->second;
}

void AnalyticsTracker::send(const std::map<std::string, std::string>& hit) {
    // Tracker fields go in first, and the hit's own fields replace any with the same key.
    std::map<std::string, std::string> all = mFields;
    for (auto& [k, v] : hit) all[k] = v;
    const std::string what = describe(all);
    // The EventLog gets the hit at once; the file gets it only at dispatch.
    EventLog::shared().record("analytics " + what);
    Analytics::shared().enqueue(isoStamp(RunLoop::main().now()) + " " + eventWord(mId) + " " + what);
}

namespace AnalyticsBuilder {
std::map<std::string, std::string> screenView() { return {{kAnalyticsHitType, "screenview"}}; }

std::map<std::string, std::string> event(const std::string& category, const std::string& action,
                                         const std::string& label, long long value) {
    std::map<std::string, std::string> hit{{kAnalyticsHitType, "event"}, {"&ec", category}, {"&ea", action}, {"&el", label}};
    // A negative value leaves "&ev" out, so describe prints "-". A value of 0 is kept.
    if (value >= 0) hit["&ev"] = std::to_string(value);
    return hit;
}
}  // namespace AnalyticsBuilder

// ---- service ----

Analytics& Analytics::shared() {
    static Analytics a;
    return a;
}

void Analytics::setDispatchInterval(double seconds) {
    mInterval = seconds;
    // The old timer is stopped. A new one starts here only when hits are pending and the interval
    // is positive; otherwise the next enqueue starts it.
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    if (!mPending.empty() && mInterval > 0) enqueue("");
}

std::shared_ptr<AnalyticsTracker> Analytics::trackerWithTrackingId(const std::string& id) {
    auto t = std::make_shared<AnalyticsTracker>(id);
    // Only the first tracker becomes the default; later ones do not replace it.
    if (!mDefault) mDefault = t;
    EventLog::shared().record("analytics tracker " + eventWord(id));
    return t;
}

void Analytics::enqueue(const std::string& line) {
    // An empty line adds nothing. setDispatchInterval uses it only to restart the timer.
    if (!line.empty()) mPending.push_back(line);
    // A timer is made only when none is running, so repeated enqueues do not stack timers. An
    // interval of 0 or less makes none.
    if (mInterval > 0 && (!mTimer || !mTimer->isValid())) {
        // The periodic dispatch; an empty one records nothing.
        mTimer = Timer::scheduled(mInterval, true, [](Timer&) {
            // The callback goes through shared() rather than capturing a pointer.
            if (Analytics::shared().pendingCount() > 0) Analytics::shared().dispatch();
        });
    }
}

std::string Analytics::logPath() const {
    // With no home the path is "", and dispatch writes nothing.
    if (Paths::home().empty()) return "";
    return Files::appendingPathComponent(Files::appendingPathComponent(Paths::library(), "Logs"), "analytics.log");
}

void Analytics::dispatch() {
    const size_t n = mPending.size();
    const std::string path = logPath();
    // Without a path, the pending hits are still cleared and counted, so they are not kept for
    // later.
    if (n > 0 && !path.empty()) {
        std::string text;
        for (auto& l : mPending) text += l + "\n";
        // Its folders are made as the log's are: within the home, never through a link.
        std::vector<Files::Moved> aside;
        const bool written = Files::appendToLog(path, text, &aside, Paths::home());
        // Each file that appendToLog moved aside is reported in the process log.
        for (const Files::Moved& m : aside)
            Log::write("Analytics: " + Files::setAsideNotice(m, path));
        if (!written) Log::printf("Analytics: cannot write %s", path.c_str());
    }
    mPending.clear();
    // n is recorded even when nothing was written.
    EventLog::shared().record("analytics dispatch %zu", n);
}

void Analytics::reset() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mPending.clear();
    mDefault.reset();
    // These restore the same defaults as the field initialisers.
    mInterval = 120;
    mLogLevel = 0;
    mTrackExceptions = false;
}
