/*
 * Keeps the schedule of local notifications as a list of Pending entries ordered by fire date.
 * Each entry has a one-shot run-loop timer that calls deliver with the entry's id, and the list is
 * mirrored to a property-list file after each change. Scheduling inserts in date order, arms a
 * timer and trims the list to the soonest kMaxScheduledNotifications. Delivery removes the entry,
 * re-inserts a repeating one at its next nominal date, saves, and then hands the notification to
 * the handler, to the foreground application, or to the background badge and sound.
 * restoreSchedule rebuilds the list from the file, dropping past one-shot entries and moving
 * repeating ones forward.
 */
#include "platform/services/LocalNotifications.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/devices/AudioPlayer.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"

// The id lets a timer callback find its entry without holding it. The shared_ptr lets a repeating
// entry be moved within the vector while its timer is replaced.
struct LocalNotificationCenter::Pending {
    unsigned long long id = 0;
    LocalNotification notification;
    std::shared_ptr<Timer> timer;
};

namespace {

// Repeats come no more often than once a minute, the finest unit the service offers; a
// smaller interval would flood the program (and the desktop) with notifications.
double normalisedRepeat(double r) {
    // NaN, infinity, zero and negative values all mean no repeat. For example, 30 becomes 60,
    // while 3600 is unchanged.
    if (!std::isfinite(r) || r <= 0) return 0;
    return std::max(r, 60.0);
}

// Repeat intervals are compared after normalising, so 0 matches −5 and 30 matches 60. The fire
// date is left to the caller to compare.
bool sameContent(const LocalNotification& a, const LocalNotification& b) {
    return a.alertBody == b.alertBody && a.alertAction == b.alertAction && a.soundName == b.soundName &&
           a.applicationIconBadgeNumber == b.applicationIconBadgeNumber && a.userInfo == b.userInfo &&
           a.alertLaunchImage == b.alertLaunchImage &&
           normalisedRepeat(a.repeatInterval) == normalisedRepeat(b.repeatInterval);
}

// The first date of a repeating notification after `now`.
double nextRepeat(double fireDate, double interval, double now) {
    if (fireDate > now) return fireDate;
    // The result is always later than now. For example, with fireDate 100, interval 60 and now
    // 250, k = floor(150/60) + 1 = 3, giving 280. With now at 220 exactly, k is also 3.
    double k = std::floor((now - fireDate) / interval) + 1;
    return fireDate + k * interval;
}

}  // namespace

Value LocalNotification::toValue() const {
    Value v = Value::dictionary();
    v.set("fireDate", Value::date(fireDate));
    v.set("alertBody", alertBody);
    v.set("alertAction", alertAction);
    v.set("soundName", soundName);
    v.set("applicationIconBadgeNumber", applicationIconBadgeNumber);
    if (!userInfo.isNull()) v.set("userInfo", userInfo);
    if (!alertLaunchImage.empty()) v.set("alertLaunchImage", alertLaunchImage);
    // The key is written only when positive. fromValue normalises a missing or invalid value to 0.
    if (repeatInterval > 0) v.set("repeatInterval", repeatInterval);
    return v;
}

LocalNotification LocalNotification::fromValue(const Value& v) {
    LocalNotification n;
    const Value& d = v["fireDate"];
    // A plain number is accepted as well as a date value.
    n.fireDate = d.isDate() ? d.dateValue() : d.doubleValue();
    n.alertBody = v["alertBody"].stringValue();
    n.alertAction = v["alertAction"].stringValue();
    n.soundName = v["soundName"].stringValue();
    n.alertLaunchImage = v["alertLaunchImage"].stringValue();
    n.applicationIconBadgeNumber = v["applicationIconBadgeNumber"].intValue();
    n.userInfo = v["userInfo"];
    n.repeatInterval = normalisedRepeat(v["repeatInterval"].doubleValue());
    // A non-finite date becomes 0, so restoreSchedule treats the entry as long past.
    if (!std::isfinite(n.fireDate)) n.fireDate = 0;
    return n;
}

LocalNotificationCenter& LocalNotificationCenter::shared() {
    static LocalNotificationCenter c;
    return c;
}

namespace {
// In the registry of the program's own files.
const OwnFiles::File kScheduleFile("Library", "LocalNotifications.plist");
}  // namespace

std::string LocalNotificationCenter::schedulePath() {
    // With no home there is no path, so save and restoreSchedule do nothing.
    if (Paths::home().empty()) return "";
    return Files::appendingPathComponent(Paths::library(), kScheduleFile.name());
}

void LocalNotificationCenter::arm(const std::shared_ptr<Pending>& p) {
    // A date in the past gives a delay of 0, so the notification fires on the next pass instead of
    // being lost.
    const double delay = std::max(0.0, p->notification.fireDate - RunLoop::main().now());
    // The id is captured rather than the entry, so an entry removed since arming is simply not
    // found by deliver.
    const unsigned long long id = p->id;
    // Common mode: a notification is due even while a touch is being tracked.
    p->timer = Timer::scheduled(delay, false, [this, id](Timer&) { deliver(id); }, RunLoopMode::Common);
}

void LocalNotificationCenter::scheduleLocalNotification(const LocalNotification& n) {
    auto p = std::make_shared<Pending>();
    // Ids count up from 1 and are never reused, not even after reset.
    p->id = mNextId++;
    p->notification = n;
    // A non-finite date means "now".
    if (!std::isfinite(p->notification.fireDate)) p->notification.fireDate = RunLoop::main().now();
    p->notification.repeatInterval = normalisedRepeat(p->notification.repeatInterval);
    // Kept in order of fire date; equal dates keep the order they were scheduled in.
    auto at = std::upper_bound(mPending.begin(), mPending.end(), p->notification.fireDate,
                               [](double date, const std::shared_ptr<Pending>& q) { return date < q->notification.fireDate; });
    mPending.insert(at, p);
    arm(p);
    // The delay logged is clamped at 0 and is computed from the caller's date.
    EventLog::shared().record("notify %.2f %s", std::max(0.0, n.fireDate - RunLoop::main().now()),
                              eventQuote(n.alertBody).c_str());
    // Like the service it stands for, only the soonest ones are kept, so neither the schedule
    // nor its file grows without bound.
    while (mPending.size() > kMaxScheduledNotifications) {
        // The back entry has the latest date, so a newly scheduled entry later than 64 others is
        // dropped right after it is armed, and its timer is stopped.
        auto last = mPending.back();
        if (last->timer) last->timer->invalidate();
        mPending.pop_back();
        Log::printf("LocalNotifications: more than %zu scheduled; dropped %s", kMaxScheduledNotifications,
                    Log::quoted(last->notification.alertBody).c_str());
        EventLog::shared().record("notify dropped " + eventQuote(last->notification.alertBody));
    }
    // The file is saved after trimming, so it never holds more than the cap.
    save();
}

void LocalNotificationCenter::presentLocalNotificationNow(const LocalNotification& n) {
    // n is copied into the task, so the caller's object may go away. The notification is neither
    // scheduled nor saved.
    RunLoop::main().performLater([this, n] {
        EventLog::shared().record("notify fire " + eventQuote(n.alertBody));
        deliverNow(n);
    });
}

void LocalNotificationCenter::deliver(unsigned long long id) {
    // If the entry is not found, it was cancelled, trimmed or reset since it was armed, and
    // nothing is delivered.
    auto it = std::find_if(mPending.begin(), mPending.end(), [id](auto& p) { return p->id == id; });
    if (it == mPending.end()) return;
    std::shared_ptr<Pending> p = *it;
    // The copy is taken before the date moves on, so the handler sees the date that actually
    // fired.
    LocalNotification fired = p->notification;
    mPending.erase(it);
    if (fired.repeatInterval > 0) {
        // The next date on the nominal schedule, so repeats never drift.
        p->notification.fireDate = nextRepeat(fired.fireDate, fired.repeatInterval, RunLoop::main().now());
        auto at = std::upper_bound(mPending.begin(), mPending.end(), p->notification.fireDate,
                                   [](double date, const std::shared_ptr<Pending>& q) { return date < q->notification.fireDate; });
        mPending.insert(at, p);
        arm(p);
    }
    // The file reflects the removal or re-arming before the handler runs.
    save();
    EventLog::shared().record("notify fire " + eventQuote(fired.alertBody));
    deliverNow(fired);
}

void LocalNotificationCenter::deliverNow(const LocalNotification& n) {
    // The desktop notification is shown in every case, before the handler or application is
    // reached.
    Services::showDesktopNotification("Tallyrig", n.alertBody);
    if (mHandler) {
        mHandler(n);
        return;
    }
    Application& app = Application::shared();
    // Every state other than Background counts as foreground.
    if (app.applicationState() != ApplicationState::Background) {
        app.deliverLocalNotification(n.toValue());
        return;
    }
    // In the background the program is not told; the system shows it, sets the badge and
    // plays the sound.
    if (n.applicationIconBadgeNumber > 0) setApplicationIconBadgeNumber(n.applicationIconBadgeNumber);
    // The system's own sound is the desktop notification's business; a named one is played.
    if (!n.soundName.empty() && n.soundName != kLocalNotificationDefaultSoundName) {
        std::string path = n.soundName;
        while (!path.empty() && path.front() == '/') path.erase(0, 1);
        AudioPlayer::playOneShot(path, 1.0f);
    }
}

void LocalNotificationCenter::cancelAllLocalNotifications() {
    const size_t n = mPending.size();
    for (auto& p : mPending)
        if (p->timer) p->timer->invalidate();
    mPending.clear();
    EventLog::shared().record("notify cancel-all %zu", n);
    save();
}

int LocalNotificationCenter::cancelLocalNotification(const LocalNotification& n) {
    int dropped = 0;
    for (auto it = mPending.begin(); it != mPending.end();) {
        const LocalNotification& q = (*it)->notification;
        // A repeating entry matches whatever its current date is. A one-shot entry needs the exact
        // fire date. Every matching duplicate is dropped.
        bool match = sameContent(q, n) && (q.repeatInterval > 0 || q.fireDate == n.fireDate);
        if (!match) {
            ++it;
            continue;
        }
        if ((*it)->timer) (*it)->timer->invalidate();
        EventLog::shared().record("notify cancel " + eventQuote(q.alertBody));
        it = mPending.erase(it);
        ++dropped;
    }
    // The file is left untouched when nothing matched.
    if (dropped) save();
    return dropped;
}

std::vector<LocalNotification> LocalNotificationCenter::scheduledLocalNotifications() const {
    std::vector<LocalNotification> out;
    out.reserve(mPending.size());
    for (auto& p : mPending) out.push_back(p->notification);
    return out;
}

void LocalNotificationCenter::registerUserNotificationSettings(int types) {
    // Bits outside the three types are masked off, so 15 is stored as 7. The unmasked value is
    // recorded.
    mGranted = types & (UserNotificationTypeBadge | UserNotificationTypeSound | UserNotificationTypeAlert);
    EventLog::shared().record("notify permission %d", types);
}

void LocalNotificationCenter::setApplicationIconBadgeNumber(int n) {
    Application::shared().setApplicationIconBadgeNumber(n);
}

int LocalNotificationCenter::applicationIconBadgeNumber() {
    return Application::shared().applicationIconBadgeNumber();
}

void LocalNotificationCenter::save() const {
    const std::string path = schedulePath();
    if (path.empty()) return;
    Value list = Value::array();
    for (auto& p : mPending) list.append(p->notification.toValue());
    const std::string bytes = PropertyList::toXml(list);
    const bool saved = Files::writeAtomically(path, bytes);
    // errno is read straight after the write, before logging can change it.
    const int err = errno;
    if (!saved) Log::printf("LocalNotifications: cannot save the schedule to %s", path.c_str());
    // The observer is told on success and on failure. err means something only when saved is
    // false.
    if (mSaveObserver) mSaveObserver(path, bytes, saved, err);
}

void LocalNotificationCenter::restoreSchedule() {
    // Existing timers are stopped first, so calling this twice does not deliver twice.
    for (auto& p : mPending)
        if (p->timer) p->timer->invalidate();
    mPending.clear();
    const std::string path = schedulePath();
    if (path.empty() || !Files::exists(path)) return;
    auto v = PropertyList::read(path);
    if (!v || !v->isArray()) {
        // The unreadable file is moved aside and the schedule stays empty. This path writes no new
        // file, and the message is logged only when the move produced a name.
        const std::string aside = Files::setAside(path);
        if (!aside.empty()) Log::write("LocalNotifications: the saved schedule " + path + " is unreadable; kept as " + aside);
        return;
    }
    const double now = RunLoop::main().now();
    std::vector<LocalNotification> list;
    for (auto& item : v->arrayValue()) {
        if (!item.isDictionary()) continue;
        LocalNotification n = LocalNotification::fromValue(item);
        // A date equal to now counts as past: a one-shot entry is dropped and a repeating one
        // moves to its next date after now.
        if (n.fireDate <= now) {
            if (n.repeatInterval <= 0) {
                EventLog::shared().record("notify expired " + eventQuote(n.alertBody));
                continue;
            }
            n.fireDate = nextRepeat(n.fireDate, n.repeatInterval, now);
        }
        list.push_back(std::move(n));
    }
    // The stable sort keeps file order among equal dates, as scheduling does.
    std::stable_sort(list.begin(), list.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; });
    // Only the soonest entries are kept, up to the cap.
    if (list.size() > kMaxScheduledNotifications) list.resize(kMaxScheduledNotifications);
    for (auto& n : list) {
        auto p = std::make_shared<Pending>();
        p->id = mNextId++;
        p->notification = std::move(n);
        mPending.push_back(p);
        arm(p);
    }
    // The file is rewritten to match what was kept, without the dropped entries and with the new
    // dates.
    save();
}

void LocalNotificationCenter::reset() {
    for (auto& p : mPending)
        if (p->timer) p->timer->invalidate();
    mPending.clear();
    // Nothing is saved here, and mNextId keeps counting.
    mHandler = nullptr;
    mSaveObserver = nullptr;
    mGranted = 0;
}
