#pragma once
// Usage analytics without a network: hits are queued and written, on dispatch, as lines of
// Library/Logs/analytics.log ("2026-01-01T12:00:00Z UA-TEST-1 screenview AboutView",
// "... event \"Ads Click Statistics\" \"Banner Clicks\" \"Main Banner Clicks\" -").
// Dispatch runs every dispatch interval on the clock, and on request. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

// Hit field names.
inline constexpr const char* kAnalyticsScreenName = "&cd";
inline constexpr const char* kAnalyticsHitType = "&t";

class AnalyticsTracker {
public:
    explicit AnalyticsTracker(std::string trackingId) : mId(std::move(trackingId)) {}
    const std::string& trackingId() const { return mId; }
    // Tracker fields copied into every hit ("" clears).
    void set(const std::string& field, const std::string& value);
    std::string get(const std::string& field) const;
    void setAllowIDFACollection(bool on) { mAllowIdfa = on; }
    bool allowIDFACollection() const { return mAllowIdfa; }
    // Queues a hit (a map of fields, as the builders below make them).
    void send(const std::map<std::string, std::string>& hit);
private:
    std::string mId;
    std::map<std::string, std::string> mFields;
    bool mAllowIdfa = false;
};

namespace AnalyticsBuilder {
std::map<std::string, std::string> screenView();
// value < 0: none.
std::map<std::string, std::string> event(const std::string& category, const std::string& action,
                                         const std::string& label, long long value = -1);
}

class Analytics {
public:
    static Analytics& shared();
    void setTrackUncaughtExceptions(bool on) { mTrackExceptions = on; }
    bool trackUncaughtExceptions() const { return mTrackExceptions; }
    // Seconds between automatic dispatches; <= 0 turns them off.
    void setDispatchInterval(double seconds);
    double dispatchInterval() const { return mInterval; }
    void setLogLevel(int level) { mLogLevel = level; }
    int logLevel() const { return mLogLevel; }
    // Makes a tracker; the first one becomes the default tracker.
    std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(const std::string& id);
    std::shared_ptr<AnalyticsTracker> defaultTracker() const { return mDefault; }
    void setDefaultTracker(std::shared_ptr<AnalyticsTracker> t) { mDefault = std::move(t); }

    // Writes the pending hits to the log file (Library/Logs/analytics.log; nothing when no
    // home is set) and records "analytics dispatch N".
    void dispatch();
    size_t pendingCount() const { return mPending.size(); }
    // The log file path in use.
    std::string logPath() const;

    void reset();  // tests

private:
    friend class AnalyticsTracker;
    void enqueue(const std::string& line);
    std::vector<std::string> mPending;
    std::shared_ptr<AnalyticsTracker> mDefault;
    std::shared_ptr<class Timer> mTimer;
    double mInterval = 120;
    int mLogLevel = 0;
    bool mTrackExceptions = false;
};
