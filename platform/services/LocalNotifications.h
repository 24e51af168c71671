#pragma once
// Local notifications: scheduled for a date on the clock, delivered while the program runs
// to the delivery handler (by default: in the foreground Application::deliverLocalNotification,
// which reaches the application delegate; in the background the badge is set and the sound
// played, as the system would). The schedule is kept in Library/LocalNotifications.plist, so
// it survives a restart; notifications that fell due while the program was not running are
// dropped then (a repeating one moves on to its next date). Recorded in the EventLog:
//   "notify 12.00 \"Timer done!\""   scheduled to fire 12 s from now
//   "notify fire \"Timer done!\""    delivered
//   "notify cancel \"Timer done!\""  one pending notification dropped
//   "notify cancel-all 2"            two pending notifications dropped
//   "notify expired \"Timer done!\"" fell due while the program was not running
// With desktop integration they are also shown as desktop notifications. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/foundation/Value.h"

struct LocalNotification {
    double fireDate = 0;          // clock time (seconds since 1970)
    std::string alertBody;
    std::string alertAction;
    std::string soundName;        // bundle-relative, e.g. "/timer_alarm/Bell.mp3"; see below
    std::string alertLaunchImage;
    int applicationIconBadgeNumber = 0;
    Value userInfo;
    double repeatInterval = 0;    // seconds between repeats (at least 60); 0 fires once


    // As a dictionary: "fireDate" (date), "alertBody", "alertAction", "soundName",
    // "applicationIconBadgeNumber", "userInfo", "alertLaunchImage" and "repeatInterval" (the
    // last two only when set).
    Value toValue() const;
    static LocalNotification fromValue(const Value& v);
};

// The sound name that stands for the system's own alert sound.
inline constexpr const char* kLocalNotificationDefaultSoundName = "default";

// Notification types for the permission request.
enum UserNotificationType : int { UserNotificationTypeBadge = 1, UserNotificationTypeSound = 2,
                                  UserNotificationTypeAlert = 4 };

class LocalNotificationCenter {
public:
    static LocalNotificationCenter& shared();

    // At most this many are kept pending; scheduling more drops the latest ones (logged and
    // recorded "notify dropped \"...\"").
    static constexpr size_t kMaxScheduledNotifications = 64;

    void scheduleLocalNotification(const LocalNotification& n);
    // Delivers at once (on the next run-loop pass).
    void presentLocalNotificationNow(const LocalNotification& n);
    void cancelAllLocalNotifications();
    // Drops the pending notifications equal to `n` (the fire date is not compared for a
    // repeating one, which moves on as it fires). Returns how many were dropped.
    int cancelLocalNotification(const LocalNotification& n);
    // Pending notifications, in order of fire date.
    std::vector<LocalNotification> scheduledLocalNotifications() const;

    // The permission request (types ORed); granted at once and recorded "notify permission 7".
    void registerUserNotificationSettings(int types);
    int grantedTypes() const { return mGranted; }

    // Replaces the default delivery (Application::shared().deliverLocalNotification(value)).
    using DeliveryHandler = std::function<void(const LocalNotification&)>;
    void setDeliveryHandler(DeliveryHandler fn) { mHandler = std::move(fn); }

    // Told after each write of the schedule: its path, the bytes written, whether they went in,
    // and else the errno (the application says a failure to the user and keeps the bytes to
    // write them later). Cleared by reset.
    using SaveObserver = std::function<void(const std::string& path, const std::string& bytes, bool saved, int error)>;
    void setSaveObserver(SaveObserver fn) { mSaveObserver = std::move(fn); }

    // The application icon's badge number (kept by Application).
    static void setApplicationIconBadgeNumber(int n);
    static int applicationIconBadgeNumber();

    // Reads the saved schedule of the current home and arms it (Services::install does this
    // at start-up). A corrupt file is logged and set aside.
    void restoreSchedule();
    // Library/LocalNotifications.plist ("" without a home).
    static std::string schedulePath();

    // Drops everything pending and the handler, in memory only: the saved schedule stays for
    // the next start (tests, host teardown).
    void reset();

private:
    struct Pending;
    void arm(const std::shared_ptr<Pending>& p);
    void deliver(unsigned long long id);
    void save() const;
    void deliverNow(const LocalNotification& n);
    std::vector<std::shared_ptr<Pending>> mPending;
    DeliveryHandler mHandler;
    SaveObserver mSaveObserver;
    int mGranted = 0;
    unsigned long long mNextId = 1;
};
