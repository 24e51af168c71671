#include "Common/SendFailedAlert.h"

#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"

std::shared_ptr<CustomAlertView> showSendFailedAlert(const std::string& what, const std::string& reason,
                                                     CustomAlertViewDelegate* delegate) {
    TR_LOG("%s %s", what.c_str(), reason.c_str());
    auto alert = CustomAlertView::alertWith(reason.empty() ? what : what + "\n" + reason, {LocalizedString("OK")});
    if (!alert) return nullptr;
    alert->setDelegate(delegate);
    alert->show();
    return alert;
}
