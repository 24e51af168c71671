#pragma once
// The one place that schedules the application's local notifications and keeps its badge
// number: a thin layer over LocalNotificationCenter. Timer rows hand it a notification per
// running timer when their screen goes away; the shell clears the badge at launch and on every
// return to the foreground, and lowers it by one when a notification arrives while running.
//
// Each notification gets the next badge number in the order of scheduling (1, 2, 3 ... after a
// clear); withdrawing notifications does not lower the count. A notification that replaces its
// slot's pending one keeps that one's number, so the badge never counts a withdrawn timer.
// Main thread only.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class LocalNotificationManager {
public:
    static LocalNotificationManager& sharedInstance();

    int badgeCount() const { return mBadgeCount; }
    void setBadgeCount(int n) { mBadgeCount = n; }

    // Schedules a notification at `fireDate` (clock seconds) with the body, action, sound
    // ("" for the platform's own sound), launch image and user info; the badge count rises by
    // one and the notification carries the new count.
    void scheduleNotificationOn(double fireDate, const std::string& text, const std::string& action,
                                const std::string& sound, const std::string& launchImage, const Value& info);
    // The same, first withdrawing the pending notifications with the same user info; when one
    // was withdrawn the new one takes its badge number and the count stays.
    void replaceNotificationOn(double fireDate, const std::string& text, const std::string& action,
                               const std::string& sound, const std::string& launchImage, const Value& info);
    // Withdraws the pending notifications whose user info equals `info`; returns the badge
    // number of the last one withdrawn, none when there was none.
    std::optional<int> removeNotificationsWithInfo(const Value& info);
    // Withdraws every pending notification of the application; the count stays.
    void removeAllNotifications();

    void handleReceivedNotification(const Value& notification);  // lowers the badge by one
    void decreaseBadgeCountBy(int n);                            // not below 0; the icon follows
    void clearBadgeCount();                                      // count and icon to 0

    // The user info of a timer slot's notification: {"notificationID": slot}.
    static Value timerInfo(int slot);

private:
    LocalNotificationManager() = default;
    void schedule(double fireDate, const std::string& text, const std::string& action, const std::string& sound,
                  const std::string& launchImage, const Value& info, int badge);
    int mBadgeCount = 0;
};
