#pragma once
// Local notifications: scheduled for a date on the clock, delivered while the program runs
// to the delivery handler (by default Application::deliverLocalNotification, which reaches the
// application delegate). Recorded in the EventLog:
//   "notify 12.00 \"Timer done!\""   scheduled to fire 12 s from now
//   "notify fire \"Timer done!\""    delivered
//   "notify cancel-all 2"            two pending notifications dropped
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
    std::string soundName;        // bundle-relative, e.g. "/timer_alarm/Bell.mp3"
    int applicationIconBadgeNumber = 0;
    Value userInfo;

    // As a dictionary: "fireDate" (date), "alertBody", "alertAction", "soundName",
    // "applicationIconBadgeNumber", "userInfo".
    Value toValue() const;
    static LocalNotification fromValue(const Value& v);
};

// Notification types for the permission request.
enum UserNotificationType : int { UserNotificationTypeBadge = 1, UserNotificationTypeSound = 2,
                                  UserNotificationTypeAlert = 4 };

class LocalNotificationCenter {
public:
    static LocalNotificationCenter& shared();

    void scheduleLocalNotification(const LocalNotification& n);
    // Delivers at once (on the next run-loop pass).
    void presentLocalNotificationNow(const LocalNotification& n);
    void cancelAllLocalNotifications();
    // Pending notifications, in order of fire date.
    std::vector<LocalNotification> scheduledLocalNotifications() const;

    // The permission request (types ORed); granted at once and recorded "notify permission 7".
    void registerUserNotificationSettings(int types);
    int grantedTypes() const { return mGranted; }

    // Replaces the default delivery (Application::shared().deliverLocalNotification(value)).
    using DeliveryHandler = std::function<void(const LocalNotification&)>;
    void setDeliveryHandler(DeliveryHandler fn) { mHandler = std::move(fn); }

    // The application icon's badge number (kept by Application).
    static void setApplicationIconBadgeNumber(int n);
    static int applicationIconBadgeNumber();

    // Drops everything pending and the handler (tests).
    void reset();

private:
    struct Pending;
    void deliver(unsigned long long id);
    std::vector<std::shared_ptr<Pending>> mPending;
    DeliveryHandler mHandler;
    int mGranted = 0;
    unsigned long long mNextId = 1;
};
