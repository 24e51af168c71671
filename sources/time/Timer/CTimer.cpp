/*
 * A timer engine that counts down or up against the main run loop's clock. start stamps a start
 * time, pause stamps a pause time, and resume moves the start forward by the paused span. While
 * running, a repeating poll reports remaining or elapsed seconds to the delegate and ends the run
 * at zero. Polling lives only while the engine is running, not released and has a delegate, so
 * each change of state ends in updatePolling. Stamps go through RunStamps before they are read,
 * and sessions are archived per slot ID.
 */
#include "time/Timer/CTimer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Common/SaveFailures.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "time/Common/RunStamps.h"

namespace {
// Base of each slot's file name; sessionFilePath joins it with the ID and kSessionExtension.
constexpr const char* kSessionName = "timer_4.0.1b11";
constexpr const char* kSessionExtension = "sav";
// In the registry of the program's own files: one a slot, "_<ID>" (sessionFilePath).
const OwnFiles::File kTimerSessionFile("Documents", std::string(kSessionName) + "_#." + kSessionExtension);

// An absent stamp is archived as null, which readStamp accepts and turns back into an empty
// optional.
Value dateOrNull(const std::optional<double>& d) { return d ? Value::date(*d) : Value(); }

// A stamp as stored: null, or a date at a finite moment. False for anything else.
bool readStamp(const Value& v, std::optional<double>& out) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    // Any other kind of value, or a non-finite date, fails the whole decode.
    if (!v.isDate() || !std::isfinite(v.dateValue())) return false;
    out = v.dateValue();
    return true;
}

// Hours, minutes, seconds and hundredths, each truncated as the readouts show them.
void split(double t, long long& h, long long& m, long long& s, long long& c) {
    // Negative and NaN times show as zero, and the cap keeps the casts to long long from
    // overflowing.
    if (!(t > 0)) t = 0;
    t = std::min(t, 1e12);
    h = static_cast<long long>(std::trunc(t / 3600));
    // For t = 3725.5: h = 1, m = trunc(62.09 - 60) = 2, s = trunc(3725.5 - 3600 - 120) = 5, c =
    // 50.
    m = static_cast<long long>(std::trunc(t / 60 - 60.0 * static_cast<double>(h)));
    s = static_cast<long long>(std::trunc(t - 3600.0 * static_cast<double>(h) - 60.0 * static_cast<double>(m)));
    c = static_cast<long long>(std::trunc((t - std::floor(t)) * 100));
}
}  // namespace

// ---- CTimeData ----

int CTimeData::getHoursFromTimeInterval(double t) { return static_cast<int>(std::trunc(t / 3600)); }

int CTimeData::getMinutesFromTimeInterval(double t) {
    // Minutes left after whole hours; t = 3725 gives trunc(62.08 - 60) = 2.
    return static_cast<int>(std::trunc(t / 60 - 60 * std::trunc(t / 3600)));
}

int CTimeData::getSecondsFromTimeInterval(double t) {
    // Seconds left after whole hours and minutes; t = 3725 gives 3725 - 3600 - 120 = 5.
    const int h = getHoursFromTimeInterval(t), m = getMinutesFromTimeInterval(t);
    return static_cast<int>(std::trunc(t - 3600.0 * h - 60.0 * m));
}

// ---- CTimer ----

std::shared_ptr<CTimer> CTimer::create() { return std::shared_ptr<CTimer>(new CTimer); }

CTimer::~CTimer() { stopPolling(); }

double CTimer::now() { return RunLoop::main().now(); }

// A bad duration becomes 0, and the next poll of a run then ends it at once.
void CTimer::setTimeInterval(double seconds) { mTimeInterval = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

void CTimer::setDelegate(CTimerDelegate* delegate) {
    // A delegate set or cleared starts or stops polling, since a poll with no delegate reports
    // nothing.
    mDelegate = delegate;
    updatePolling();
}

// ---- Polling ----

void CTimer::updatePolling() {
    if (!mReleased && mState == kStateRunning && mDelegate)
        startPolling();
    else
        stopPolling();
}

void CTimer::startPolling() {
    // A live timer is kept, so repeated calls never stack polls.
    if (mPollTimer && mPollTimer->isValid()) return;
    // The timer holds only a weak reference; once the engine is gone, its polls do nothing.
    std::weak_ptr<CTimer> weak = weak_from_this();
    mPollTimer = Timer::scheduled(
        kPollInterval, true,
        [weak](Timer&) {
            if (auto self = weak.lock()) self->pollMethod();
        },
        RunLoopMode::Common);
}

void CTimer::stopPolling() {
    if (mPollTimer) mPollTimer->invalidate();
    mPollTimer.reset();
}

bool CTimer::isPolling() const { return mPollTimer && mPollTimer->isValid(); }

void CTimer::settleStamps(const std::string& owner) {
    // A stopped timer has no run whose stamps need settling.
    if (mState != kStateStopped) RunStamps::settle(owner, now(), isPaused(), mStartTime, mPauseTime);
}

void CTimer::pollMethod() {
    if (!mDelegate || mState != kStateRunning) return;
    // Keep this engine alive while its delegate reacts (a row may drop it at the end).
    auto keep = weak_from_this().lock();
    // Stamps are settled before elapsed time is read.
    settleStamps();
    double e = elapsedSeconds();
    double r = mTimeInterval - e;
    if (r < 0) r = 0;
    if (mIsCountdown) {
        mDelegate->timerRemainedSeconds(this, r);
    } else {
        // An end noticed late would report far past the duration: one poll past it at most.
        if (r == 0) e = std::min(e, mTimeInterval + kPollInterval);
        mDelegate->timerElapsedSeconds(this, e);
    }
    // The state is checked again, because the delegate may have paused or stopped the run while
    // handling the report.
    if (r == 0 && mState == kStateRunning) {
        // The state is set to stopped before timerDone, so a delegate that starts a new run there
        // is not undone afterward.
        mState = kStateStopped;
        updatePolling();
        if (mDelegate) mDelegate->timerDone(this);
    }
}

// ---- Control ----

void CTimer::start() {
    // Each start counts from now, and earlier elapsed time is dropped.
    mStartTime = now();
    mState = kStateRunning;
    updatePolling();
}

void CTimer::pause() {
    settleStamps();
    mState = kStatePaused;
    mPauseTime = now();
    updatePolling();
    if (!mDelegate) return;
    // Polling has stopped by now, so the frozen value is reported once here.
    const double e = lastElapsedSeconds();
    if (mIsCountdown)
        mDelegate->timerRemainedSeconds(this, std::max(mTimeInterval - e, 0.0));
    else
        mDelegate->timerElapsedSeconds(this, e);
}

void CTimer::resume() {
    settleStamps();
    // Started at 100, paused at 130 and resumed at 150, the start becomes 120, so elapsed time
    // goes on from 30.
    if (mPauseTime && mStartTime) *mStartTime += now() - *mPauseTime;
    mState = kStateRunning;
    updatePolling();
}

void CTimer::stop() {
    // Unlike reset, stop keeps the duration and the pause stamp.
    mStartTime.reset();
    mState = kStateStopped;
    updatePolling();
}

void CTimer::reset() {
    mStartTime.reset();
    mPauseTime.reset();
    mState = kStateStopped;
    mTimeInterval = 0;
    updatePolling();
}

void CTimer::preRelease() {
    reset();
    // With mReleased set, updatePolling never starts polling again, even when a delegate is set
    // later.
    mReleased = true;
    stopPolling();
}

// ---- Times ----

// Spans never go below 0, even before a set-back clock has been noticed.
double CTimer::elapsedSeconds() const { return mStartTime ? RunStamps::span(*mStartTime, now()) : 0; }

double CTimer::remainedSeconds() const { return mTimeInterval - elapsedSeconds(); }

double CTimer::lastElapsedSeconds() const {
    // Only a paused run has a frozen span; otherwise this is 0.
    return (isPaused() && mPauseTime && mStartTime) ? RunStamps::span(*mStartTime, *mPauseTime) : 0;
}

double CTimer::lastRemainedSeconds() const { return isPaused() ? mTimeInterval - lastElapsedSeconds() : 0; }

std::string CTimer::doubleToString(double seconds) {
    long long h, m, s, c;
    split(seconds, h, m, s, c);
    char buf[96];
    // Two-digit fields split by " : ", with a space, not a dot, before the hundredths, e.g. "01 :
    // 02 : 05 50".
    std::snprintf(buf, sizeof buf, "%.2lld : %.2lld : %.2lld %.2lld", h, m, s, c);
    return buf;
}

std::string CTimer::elapsedTimeByString() const {
    long long h, m, s, c;
    split(elapsedSeconds(), h, m, s, c);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2lld : %.2lld : %.2lld.%.2lld", h, m, s, c);
    return buf;
}

// ---- Session files ----

std::string CTimer::sessionFilePath(int sessionID) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s/%s_%d.%s", Paths::documents().c_str(), kSessionName, sessionID, kSessionExtension);
    return buf;
}

void CTimer::encodeWithCoder(KeyedArchiver& c) const {
    c.encodeDouble(mTimeInterval, "timeInterval");
    c.encodeObject(dateOrNull(mStartTime), "startTime");
    c.encodeInt(mState, "state");
    c.encodeObject(dateOrNull(mPauseTime), "pauseTime");
    c.encodeBool(mIsCountdown, "isCountdown");
}

void CTimer::registerArchiveClass() {
    static std::once_flag once;
    // call_once registers the decoder only once, however many loads call this.
    std::call_once(once, [] {
        KeyedUnarchiver::registerClass(kClassName, [](KeyedUnarchiver& d) -> std::shared_ptr<Archivable> {
            std::shared_ptr<CTimer> t(new CTimer);
            // State and duration are required; a missing isCountdown means a countdown.
            if (!d.containsValueForKey("state") || !d.containsValueForKey("timeInterval")) return nullptr;
            t->mState = d.decodeInt("state");
            t->mTimeInterval = d.decodeDouble("timeInterval");
            t->mIsCountdown = d.containsValueForKey("isCountdown") ? d.decodeBool("isCountdown") : true;
            // A state outside the range from running to stopped is rejected.
            if (d.failed() || t->mState < kStateRunning || t->mState > kStateStopped) return nullptr;
            if (!std::isfinite(t->mTimeInterval) || t->mTimeInterval < 0 || t->mTimeInterval >= kMaxDuration) return nullptr;
            if (!readStamp(d.decodeObject("startTime"), t->mStartTime) || !readStamp(d.decodeObject("pauseTime"), t->mPauseTime) ||
                d.failed())
                return nullptr;
            // A run counts from its start stamp; without one it has no time.
            if (t->mState != kStateStopped && !t->mStartTime) return nullptr;
            return t;
        });
    });
}

bool CTimer::saveLastSessionWithID(int sessionID) {
    // A running timer is stored with no pause stamp, so one left from an earlier pause is not
    // written.
    if (!isPaused()) mPauseTime.reset();
    const std::string path = sessionFilePath(sessionID);
    const std::string bytes = KeyedArchiver::archivedData(*this);
    const bool saved = Files::writeAtomically(path, bytes);
    // errno is read right after the write, before logging can change it.
    const int err = errno;
    if (!saved) TR_LOG("Timer: could not write the session file %s", path.c_str());
    // The run goes in with the next change or save point, this engine gone or not.
    SaveFailures::report(path, SaveFailures::kTimersTitle, saved, err, bytes);
    return saved;
}

std::shared_ptr<CTimer> CTimer::loadLastSessionWithID(int sessionID) {
    registerArchiveClass();
    const std::string path = sessionFilePath(sessionID);
    // A run not written yet is newer than the file.
    const auto kept = SaveFailures::kept(path);
    // With no kept bytes and no file, there is no session to load.
    if (!kept && !Files::exists(path)) return nullptr;
    auto t = kept ? KeyedUnarchiver::unarchive<CTimer>(*kept)
                  : KeyedUnarchiver::unarchiveFile<CTimer>(path, kSessionFileMaxBytes);
    if (!t) {
        TR_LOG("Timer: the session file %s is unreadable; the timer starts afresh", path.c_str());
        return nullptr;
    }
    // Stamps from a clock that has since been set back count from now.
    t->settleStamps("Timer session " + std::to_string(sessionID));
    return t;
}
