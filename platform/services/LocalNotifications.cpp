#include "platform/services/LocalNotifications.h"

struct LocalNotificationCenter::Pending {
    unsigned long long id = 0;
    LocalNotification notification;
};

LocalNotificationCenter& LocalNotificationCenter::shared() {
    static LocalNotificationCenter c;
    return c;
}

void LocalNotificationCenter::reset() {
    mPending.clear();
    mHandler = nullptr;
    mGranted = 0;
}
