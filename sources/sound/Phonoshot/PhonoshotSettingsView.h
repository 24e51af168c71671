#pragma once
// The photo mode's side panel, uncovered at the right when the screen slides left: "Reset
// Decibel" (confirmed, then kNotifyResetDecibel), "Rate app", "Share app" and the version,
// in three sections with light grey headers.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "platform/ui/Button.h"

class PhonoshotSettingsView : public BaseView, public CustomAlertViewDelegate {
public:
    ~PhonoshotSettingsView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;

    void showResetConfirmation();
    void alertView(CustomAlertView* alertView, int buttonIndex) override;
    void reviewOnStore();
    void shareWithFriends();
    CustomAlertView* resetAlert() const { return mResetAlert.lock().get(); }

private:
    std::weak_ptr<CustomAlertView> mResetAlert;
    std::vector<ViewPtr> mRows;
};
