/*
 * Builds LocalNotification records, hands them to the shared LocalNotificationCenter, and keeps
 * the application's badge count in mBadgeCount. scheduleNotificationOn raises the count and stamps
 * it on the new notification. replaceNotificationOn first withdraws the pending notifications with
 * equal user info through removeNotificationsWithInfo, and reuses the withdrawn badge number when
 * it is positive. Received notifications and the badge calls lower or clear the count and push it
 * to the app icon.
 */
#include "Common/LocalNotificationManager.h"

#include <algorithm>

#include "platform/services/LocalNotifications.h"

LocalNotificationManager& LocalNotificationManager::sharedInstance() {
    static LocalNotificationManager instance;  // thread-safe creation
    return instance;
}

// Equality of this dictionary is how replaceNotificationOn and removeNotificationsWithInfo find a
// slot's pending notification.
Value LocalNotificationManager::timerInfo(int slot) {
    Value info = Value::dictionary();
    info.set("notificationID", slot);
    return info;
}

// The badge is stamped as given and mBadgeCount is left alone; only an empty sound name is swapped
// for the platform default.
void LocalNotificationManager::schedule(double fireDate, const std::string& text, const std::string& action,
                                        const std::string& sound, const std::string& launchImage, const Value& info, int badge) {
    LocalNotification n;
    n.fireDate = fireDate;
    n.alertBody = text;
    n.alertAction = action;
    n.soundName = sound.empty() ? kLocalNotificationDefaultSoundName : sound;
    n.alertLaunchImage = launchImage;
    n.applicationIconBadgeNumber = badge;
    n.userInfo = info;
    LocalNotificationCenter::shared().scheduleLocalNotification(n);
}

void LocalNotificationManager::scheduleNotificationOn(double fireDate, const std::string& text, const std::string& action,
                                                      const std::string& sound, const std::string& launchImage,
                                                      const Value& info) {
    // Raised before scheduling, so the first notification after a clear carries 1.
    ++mBadgeCount;
    schedule(fireDate, text, action, sound, launchImage, info, mBadgeCount);
}

void LocalNotificationManager::replaceNotificationOn(double fireDate, const std::string& text, const std::string& action,
                                                     const std::string& sound, const std::string& launchImage,
                                                     const Value& info) {
    // For example, slot 3 pending with badge 2 gives the new notification badge 2 and the count
    // stays. With nothing withdrawn, or a kept badge of 0, it falls back to
    // scheduleNotificationOn, which raises the count.
    const std::optional<int> kept = removeNotificationsWithInfo(info);
    if (kept && *kept > 0)
        schedule(fireDate, text, action, sound, launchImage, info, *kept);
    else
        scheduleNotificationOn(fireDate, text, action, sound, launchImage, info);
}

std::optional<int> LocalNotificationManager::removeNotificationsWithInfo(const Value& info) {
    std::optional<int> badge;
    LocalNotificationCenter& center = LocalNotificationCenter::shared();
    for (const LocalNotification& n : center.scheduledLocalNotifications()) {
        if (!(n.userInfo == info)) continue;
        // A badge is recorded only when the center reports a positive cancel result; with several
        // matches, the last one cancelled wins.
        if (center.cancelLocalNotification(n) > 0) badge = n.applicationIconBadgeNumber;
    }
    return badge;
}

void LocalNotificationManager::removeAllNotifications() { LocalNotificationCenter::shared().cancelAllLocalNotifications(); }

// The notification itself is not looked at.
void LocalNotificationManager::handleReceivedNotification(const Value&) { decreaseBadgeCountBy(1); }

void LocalNotificationManager::decreaseBadgeCountBy(int n) {
    // Clamped, so a count of 1 lowered by 3 gives 0.
    mBadgeCount = std::max(0, mBadgeCount - n);
    LocalNotificationCenter::setApplicationIconBadgeNumber(mBadgeCount);
}

void LocalNotificationManager::clearBadgeCount() {
    mBadgeCount = 0;
    LocalNotificationCenter::setApplicationIconBadgeNumber(0);
}
