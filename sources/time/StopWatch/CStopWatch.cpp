/*
 * Implements the stopwatch engine. It keeps three wall-clock stamps (start, last lap and pause) as
 * optional doubles from the main run loop's clock, plus a repeating poll timer that exists only
 * while running. It also holds the split and lap lists, the lap statistics, the text formatting
 * and the keyed-archive session. Pause, resume, split, lap and each poll first call settleStamps,
 * which passes the stamps to RunStamps::settle before any span is taken. Loading registers the
 * archive class, prefers a session kept by SaveFailures over the file, checks every key, settles
 * the stamps and restarts polling for a running engine.
 */
#include "time/StopWatch/CStopWatch.h"

#include <charconv>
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
// Used by both the registry entry below and sessionFilePath, so the two name the same file; with a
// different name, loadLastSession no longer finds sessions saved under this one.
constexpr const char* kSessionName = "stopwatch_4.0.1b11";
constexpr const char* kSessionExtension = "sav";
// In the registry of the program's own files.
const OwnFiles::File kStopwatchSessionFile("Documents", std::string(kSessionName) + "." + kSessionExtension);
// pollMethod compares whole hours against this, so 99:59:59.99 is the last time reported before
// start() counts again from zero.
constexpr double kRestartHours = 100;

// An absent stamp is archived as null, which readStamp reads back as no stamp.
Value dateOrNull(const std::optional<double>& d) { return d ? Value::date(*d) : Value(); }

// The list is reserved up front so a long lap list is copied without regrowth.
Value numberList(const std::vector<double>& list) {
    Value::Array a;
    a.reserve(list.size());
    for (double v : list) a.emplace_back(v);
    return Value(std::move(a));
}

// A stamp as stored: null, or a date at a finite moment. False for anything else.
bool readStamp(const Value& v, std::optional<double>& out) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    // A non-date, or a date at infinity or NaN, rejects the whole session instead of producing
    // infinite spans.
    if (!v.isDate() || !std::isfinite(v.dateValue())) return false;
    out = v.dateValue();
    return true;
}

// A list as stored: null (empty) or an array of finite numbers. False for anything else.
bool readList(const Value& v, std::vector<double>& out) {
    // The list is cleared first, so on false it holds only what was read before the bad element,
    // and the caller then discards the engine.
    out.clear();
    if (v.isNull()) return true;
    if (!v.isArray()) return false;
    for (size_t i = 0; i < v.count(); ++i) {
        const Value& e = v[i];
        // Integer elements are accepted as well as reals; both are read as doubles.
        if (!(e.isInteger() || e.isReal()) || !std::isfinite(e.doubleValue())) return false;
        out.push_back(e.doubleValue());
    }
    return true;
}

// Whole hundredths of a time, the fraction rounded (halves away from zero), so they carry.
long long hundredths(double t) {
    // Written as !(t > 0) so NaN fails too; negative and not-a-number times format as zero.
    if (!(t > 0)) return 0;
    // The cap keeps whole * 100 at no more than 1e15, well inside long long.
    t = std::min(t, 1e13);
    const double whole = std::floor(t);
    // Whole seconds and the rounded fraction are added as integers. For 59.996 that is 5900 + 100
    // = 6000 hundredths, which the callers split into 00:01:00.00 and never into 59 s and 100
    // hundredths.
    return static_cast<long long>(whole) * 100 + static_cast<long long>(std::round((t - whole) * 100));
}

std::string formatTime(double t, const char* format) {
    const long long total = hundredths(t);
    // 360000 hundredths per hour, 6000 per minute, 100 per second. For example, 3725.5 s gives
    // 372550, so h 1, m 2, s 5, f 50.
    const long long h = total / 360000, m = total / 6000 % 60, s = total / 100 % 60, f = total % 100;
    char buf[96];
    // The format must take four long long values in the order h, m, s, f.
    std::snprintf(buf, sizeof buf, format, h, m, s, f);
    return buf;
}
}  // namespace

// The constructor is private, so this and the archive factory are the only makers, and both hand
// out a shared_ptr, which weak_from_this in startPolling needs.
std::shared_ptr<CStopWatch> CStopWatch::create() { return std::shared_ptr<CStopWatch>(new CStopWatch); }

// The repeating timer is invalidated so it does not go on firing on the run loop after the engine
// is gone.
CStopWatch::~CStopWatch() { stopPolling(); }

// Every stamp and every span is measured with this one clock.
double CStopWatch::now() { return RunLoop::main().now(); }

// ---- Polling ----

void CStopWatch::startPolling() {
    // A live timer returns early, so start or resume while running never schedules a second timer.
    if (mPollTimer && mPollTimer->isValid()) return;
    // The timer captures only a weak reference, so it never keeps the engine alive, and a poll
    // after the engine is gone does nothing.
    std::weak_ptr<CStopWatch> weak = weak_from_this();
    mPollTimer = Timer::scheduled(
        kPollInterval, true,
        [weak](Timer&) {
            if (auto self = weak.lock()) self->pollMethod();
        },
        RunLoopMode::Common);
}

void CStopWatch::stopPolling() {
    // After invalidating, the reference is dropped so that isPolling and startPolling see no
    // timer.
    if (mPollTimer) mPollTimer->invalidate();
    mPollTimer.reset();
}

bool CStopWatch::isPolling() const { return mPollTimer && mPollTimer->isValid(); }

void CStopWatch::settleStamps() {
    // Skipped when stopped: stop and reset leave no start or lap stamp to settle.
    if (mState != kStateStopped) RunStamps::settle("Stopwatch", now(), isPaused(), mStartTime, mPauseTime, &mLastLap);
}

void CStopWatch::pollMethod() {
    // A poll that lands after pause or stop reports nothing.
    if (mState != kStateRunning) return;
    settleStamps();
    double e = elapsedSeconds();
    // Whole hours are compared: 359999.99 s truncates to 99 and is reported, while 360000 s
    // truncates to 100 and restarts the count.
    if (std::trunc(e / 3600) >= kRestartHours) {
        // start() moves the start and lap stamps to now but keeps both lists; the delegate is then
        // told 0.
        start();
        e = 0;
    }
    // The delegate is not owned; whoever sets it must clear it before it goes away.
    if (mDelegate) mDelegate->stopWatch(this, e);
}

// ---- Control ----

void CStopWatch::start() {
    // One reading of now serves both stamps, so the total and the first lap begin at the same
    // instant.
    const double t = now();
    mStartTime = t;
    mLastLap = t;
    mState = kStateRunning;
    startPolling();
}

void CStopWatch::pause() {
    // Stamps are settled before the pause stamp is taken, so the exact total reported below is
    // measured from settled stamps.
    settleStamps();
    mState = kStatePaused;
    mPauseTime = now();
    stopPolling();
    // This is pause minus start, exact, whereas the last 0.01 s poll may lag behind it.
    if (mDelegate) mDelegate->stopWatch(this, lastElapsedSeconds());
}

void CStopWatch::resume() {
    settleStamps();
    // Both stamps move forward by the paused span, so the pause counts neither in the total nor in
    // the lap. Start 100, pause 130, resume at 150: start becomes 120, so at 160 the elapsed time
    // is 40. Without a pause stamp nothing moves.
    if (mPauseTime) {
        const double d = now() - *mPauseTime;
        if (mStartTime) *mStartTime += d;
        if (mLastLap) *mLastLap += d;
    }
    mState = kStateRunning;
    startPolling();
}

void CStopWatch::stop() {
    // The pause stamp is kept here, unlike in reset.
    mStartTime.reset();
    mLastLap.reset();
    mState = kStateStopped;
    stopPolling();
}

void CStopWatch::reset() {
    mStartTime.reset();
    mPauseTime.reset();
    mLastLap.reset();
    mState = kStateStopped;
    // Both lists are emptied whatever the mode.
    mSplitData.clear();
    mLapData.clear();
    stopPolling();
}

void CStopWatch::preRelease() {
    // Empties the engine in memory only; the view's destructor saves the session before calling
    // this.
    reset();
    stopPolling();
}

void CStopWatch::split() {
    // Ignored unless running, so a split never records a frozen paused total.
    if (mState != kStateRunning) return;
    settleStamps();
    // A split is the total since the pause-adjusted start, not the time since the previous split.
    mSplitData.push_back(elapsedSeconds());
}

void CStopWatch::lap() {
    if (mState != kStateRunning) return;
    settleStamps();
    // One reading of now ends this lap and starts the next, so no time falls between laps. With
    // laps taken at 10.5 s and 22.75 s elapsed, the list gets 10.5 and then 12.25.
    const double t = now();
    mLapData.push_back(mLastLap ? RunStamps::span(*mLastLap, t) : 0);
    mLastLap = t;
}

// ---- Times ----

// Spans never go below 0, even before a set-back clock has been noticed.
double CStopWatch::elapsedSeconds() const { return mStartTime ? RunStamps::span(*mStartTime, now()) : 0; }

double CStopWatch::lastElapsedSeconds() const {
    // Non-zero only while paused; a stopped engine gives 0.
    return (isPaused() && mPauseTime && mStartTime) ? RunStamps::span(*mStartTime, *mPauseTime) : 0;
}

double CStopWatch::getLapSeconds() const { return mLastLap ? RunStamps::span(*mLastLap, now()) : 0; }

double CStopWatch::getLastLapSeconds() const {
    return (isPaused() && mPauseTime && mLastLap) ? RunStamps::span(*mLastLap, *mPauseTime) : 0;
}

// ---- Lists ----

double CStopWatch::getSplitAtIndex(int i) const {
    // Negative and out-of-range indices give 0 instead of failing.
    return i >= 0 && static_cast<size_t>(i) < mSplitData.size() ? mSplitData[static_cast<size_t>(i)] : 0;
}

double CStopWatch::getLapAtIndex(int i) const {
    return i >= 0 && static_cast<size_t>(i) < mLapData.size() ? mLapData[static_cast<size_t>(i)] : 0;
}

double CStopWatch::getLastSplit() const { return mSplitData.empty() ? 0 : mSplitData.back(); }
double CStopWatch::getLastLap() const { return mLapData.empty() ? 0 : mLapData.back(); }

// ---- Statistics ----

namespace {
// Shared by both lap statistics. Laps are rounded to hundredths first, so 1.004 and 0.996 both
// count as 1.00 and tie; every index whose rounded value equals the best is returned in ascending
// order.
template <class Better>
std::vector<int> extremeLaps(const std::vector<double>& laps, double& value, Better better) {
    // value is written even for an empty list, so callers read 0.
    value = 0;
    std::vector<int> indices;
    if (laps.empty()) return indices;
    std::vector<double> rounded;
    rounded.reserve(laps.size());
    for (double lap : laps) rounded.push_back(CStopWatch::truncateDouble(lap, 2));
    // Seeded with the first rounded lap. better() is strict, so a tie keeps the current best, and
    // the equality pass below collects every tied index.
    value = rounded[0];
    for (double r : rounded)
        if (better(r, value)) value = r;
    for (size_t i = 0; i < rounded.size(); ++i)
        if (rounded[i] == value) indices.push_back(static_cast<int>(i));
    return indices;
}
}  // namespace

std::vector<int> CStopWatch::lapMinIndexWithValue(double& value) const {
    return extremeLaps(mLapData, value, [](double a, double b) { return a < b; });
}

std::vector<int> CStopWatch::lapMaxIndexWithValue(double& value) const {
    return extremeLaps(mLapData, value, [](double a, double b) { return a > b; });
}

double CStopWatch::lapMin() const {
    if (mLapData.empty()) return 0;
    // Unlike the indexed statistics above, lapMin and lapMax compare the laps as recorded,
    // unrounded.
    double m = mLapData[0];
    for (double v : mLapData) m = std::min(m, v);
    return m;
}

double CStopWatch::lapMax() const {
    if (mLapData.empty()) return 0;
    double m = mLapData[0];
    for (double v : mLapData) m = std::max(m, v);
    return m;
}

double CStopWatch::lapAverage() const {
    if (mLapData.empty()) return 0;
    double sum = 0;
    // The mean is taken over rounded laps, the same values the report's fastest and slowest lines
    // show; laps 1.004 and 2.004 average (1.00 + 2.00) / 2 = 1.5.
    for (double v : mLapData) sum += truncateDouble(v, 2);
    return sum / static_cast<double>(mLapData.size());
}

double CStopWatch::lapSpan() const { return std::fabs(lapMax() - lapMin()); }

// ---- Text ----

double CStopWatch::truncateDouble(double value, int decimals) {
    // Infinity and NaN are returned unchanged.
    if (!std::isfinite(value)) return value;
    char buf[400];
    // Fixed notation at the requested precision rounds the exact binary value, so 1.005, stored
    // just below itself, prints as 1.00. Parsing that text back gives the rounded double.
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // Text that does not fit in the 400-character buffer leaves the value unrounded.
    if (printed.ec != std::errc()) return value;
    double back = value;
    // back starts as value, and from_chars leaves it untouched on a failed parse.
    std::from_chars(buf, printed.ptr, back);
    return back;
}

std::string CStopWatch::doubleToString(double seconds, const std::string& separator) {
    const long long total = hundredths(seconds);
    // The same hundredths split as formatTime, with the separator between the fields. %.2lld pads
    // each field to two digits, so 5.07 s with ":" gives 00:00:05.07.
    const long long h = total / 360000, m = total / 6000 % 60, s = total / 100 % 60, f = total % 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2lld%s%.2lld%s%.2lld.%.2lld", h, separator.c_str(), m, separator.c_str(), s, f);
    return buf;
}

std::string CStopWatch::elapsedTimeByString() const { return formatTime(elapsedSeconds(), "%.2lld : %.2lld : %.2lld.%.2lld"); }

// ---- Session file ----

std::string CStopWatch::sessionFilePath() {
    char buf[512];
    // Built from the documents directory and the same name and extension as the registry entry
    // above.
    std::snprintf(buf, sizeof buf, "%s/%s.%s", Paths::documents().c_str(), kSessionName, kSessionExtension);
    return buf;
}

void CStopWatch::encodeWithCoder(KeyedArchiver& c) const {
    // These six key names must stay in step with the factory in registerArchiveClass, which reads
    // exactly them.
    c.encodeObject(dateOrNull(mStartTime), "startTime");
    c.encodeInt(mState, "state");
    c.encodeObject(dateOrNull(mPauseTime), "pauseTime");
    c.encodeObject(numberList(mSplitData), "splitData");
    c.encodeObject(numberList(mLapData), "lapData");
    c.encodeObject(dateOrNull(mLastLap), "lastLap");
}

void CStopWatch::registerArchiveClass() {
    // call_once lets loadLastSession and tests call this any number of times while registering
    // only once.
    static std::once_flag once;
    std::call_once(once, [] {
        KeyedUnarchiver::registerClass(kClassName, [](KeyedUnarchiver& d) -> std::shared_ptr<Archivable> {
            std::shared_ptr<CStopWatch> w(new CStopWatch);
            // Without a state key the archive is rejected outright.
            if (!d.containsValueForKey("state")) return nullptr;
            w->mState = d.decodeInt("state");
            // A state outside 0..2 (running..stopped), or a decoder error, rejects the archive.
            if (d.failed() || w->mState < kStateRunning || w->mState > kStateStopped) return nullptr;
            // The checks short-circuit, so the first malformed key rejects the whole archive.
            if (!readStamp(d.decodeObject("startTime"), w->mStartTime) ||
                !readStamp(d.decodeObject("pauseTime"), w->mPauseTime) ||
                !readStamp(d.decodeObject("lastLap"), w->mLastLap) ||
                !readList(d.decodeObject("splitData"), w->mSplitData) ||
                !readList(d.decodeObject("lapData"), w->mLapData) || d.failed())
                return nullptr;
            // A running or paused engine counts from its stamps; without them it has no time.
            if (w->mState != kStateStopped && (!w->mStartTime || !w->mLastLap)) return nullptr;
            // A paused engine must carry the pause stamp that lastElapsedSeconds and resume depend
            // on.
            if (w->mState == kStatePaused && !w->mPauseTime) return nullptr;
            return w;
        });
    });
}

bool CStopWatch::saveLastSession() {
    // The pause stamp of a running or stopped engine is dropped in memory too, not only in the
    // file, so only a paused session carries one.
    if (!isPaused()) mPauseTime.reset();
    const std::string path = sessionFilePath();
    const std::string bytes = KeyedArchiver::archivedData(*this);
    const bool saved = Files::writeAtomically(path, bytes);
    // errno is read right after the write, before the logging below can change it.
    const int err = errno;
    if (!saved) TR_LOG("Stopwatch: could not write the session file %s", path.c_str());
    // The session goes in with the next change or save point, this engine gone or not.
    SaveFailures::report(path, SaveFailures::kStopwatchTitle, saved, err, bytes);
    return saved;
}

std::shared_ptr<CStopWatch> CStopWatch::loadLastSession() {
    registerArchiveClass();
    const std::string path = sessionFilePath();
    // A session not written yet is newer than the file.
    const auto kept = SaveFailures::kept(path);
    // No kept bytes and no file means there is no session yet: nullptr, with nothing logged.
    if (!kept && !Files::exists(path)) return nullptr;
    auto w = kept ? KeyedUnarchiver::unarchive<CStopWatch>(*kept)
                  : KeyedUnarchiver::unarchiveFile<CStopWatch>(path, kSessionFileMaxBytes);
    if (!w) {
        TR_LOG("Stopwatch: the session file %s is unreadable; starting afresh", path.c_str());
        return nullptr;
    }
    // Stamps from a clock that has since been set back count from now.
    w->settleStamps();
    // Only a running engine polls again; a paused one stays without a timer until resume.
    if (w->isRunning()) w->startPolling();
    return w;
}
