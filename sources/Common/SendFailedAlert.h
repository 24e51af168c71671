#pragma once
// A message that did not go, told to the user: `what` ("The report could not be sent.") over the
// composer's reason ("No space left on device."), with OK; the composer has logged it. What was
// to be sent is the caller's and stays as it was, so the user can send it again. The alert shown
// (null when it could not be made).
#include <memory>
#include <string>

#include "Common/CustomAlertView.h"

std::shared_ptr<CustomAlertView> showSendFailedAlert(const std::string& what, const std::string& reason,
                                                     CustomAlertViewDelegate* delegate);
