/*
 * Makes an OK alert of `what` over `reason` (`what` alone when it is empty) and shows it at once,
 * with no queue behind other alerts.
 */
#include "Common/SendFailedAlert.h"

#include "platform/foundation/LocalizedStrings.h"

std::shared_ptr<CustomAlertView> showSendFailedAlert(const std::string& what, const std::string& reason,
                                                     CustomAlertViewDelegate* delegate) {
    auto alert = CustomAlertView::alertWith(reason.empty() ? what : what + "\n" + reason, {LocalizedString("OK")});
    if (!alert) return nullptr;
    alert->setDelegate(delegate);
    alert->show();
    return alert;
}
