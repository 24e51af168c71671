#pragma once
// The photo mode of the sound-level meter: the live camera picture under a coral title bar and
// plum header and footer, a square viewfinder whose translucent band shows the current level
// in one of three styles (pages turned by swiping), a small gauge with a needle, and the
// capture key. A still (or a library photo cut square) freezes the band and turns the screen
// into share mode: photo effects, the stamped photo saved to the library or shared. The menu
// key slides in the side panel; the back key returns to the meter.
#include <array>
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "platform/devices/LocationManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "sound/Decibel/DecibelCore.h"
#include "sound/Phonoshot/CaptureSessionManager.h"
#include "sound/Phonoshot/PhotoStamp.h"

class ProgressHUD;
class UICustomPageControl;
class SocialShareView;
class PhonoshotSettingsView;
class ImageEditorView;

class DecibelCameraView : public BaseView,
                          public DecibelDelegate,
                          public MailComposeDelegate,
                          public MessageComposeDelegate,
                          public LocationManagerDelegate {
public:
    static constexpr int kFlashButtonTag = 123;
    static constexpr int kImageEditorTag = 1998;
    static constexpr int kPages = 3;

    ~DecibelCameraView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;

    // ---- Engine ----
    void updateWithCurrentValue(float current, float average, float peak, float max) override;
    void decibelMeterAnalog(double level);
    void updateDateTimeLabels();
    // Sent by the meter before it removes the screen.
    void endSession();

    // ---- Place ----
    void initLocationManager();
    void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) override;
    void locationManagerDidFailWithError(LocationManager& manager, int code) override;
    LocationManager* locationManager() const { return mLocationManager.get(); }

    // ---- Modes ----
    void captureImage();
    void captureStates();
    void captureImageFinished(const Notification& n);
    void saveImageToPhotoAlbum();
    void onCaptureFinished(bool ok);
    void changeToCaptureMode();
    void changeToShareMode();
    void changeFlashMode();
    void updateFlashButtonState();
    void switchCameraType();
    void openGallery();
    void imagePicked(ImagePtr image);  // from the picker: the crop editor opens
    void imagePickedFromGallery(ImagePtr image);  // the editor's cut
    void cropCancelled();
    void backToDecibel();
    void showHUD();
    void hideHUD();
    void removeHUD();
    void showCameraPermissionNotification();

    // ---- Photo effects and stamping ----
    void openFilter();
    void closeFilter();
    void applyFilter(int tag);
    void renderDecibelInfoToImage(int style);
    void saveToPhotos();

    // ---- Sharing ----
    void openShareView();
    void closeShareView();
    void onShareSelection(const std::string& caption);
    void onShareFinished();
    void removeHUDandShowInterstitial();
    std::string mailBody() const;
    void mailComposeControllerDidFinish(MailComposeViewController* controller, MailComposeResult result,
                                        const std::string& error) override;
    void messageComposeViewControllerDidFinish(MessageComposeViewController* controller,
                                               MessageComposeResult result) override;

    // ---- The shared banner: centred at the top, under the crop editor ----
    void prepareBannerAd() override;
    void didReceiveAd() override;

    // ---- Side panel and pages ----
    void onSettings();
    void closeSettings(double duration);
    void panning(PanGestureRecognizer* pan);
    void turnToPage(int page);

    // ---- Read by tests and the script driver ----
    int mode() const { return mMode; }
    bool isFrozen() const { return mStopUpdateDecibel; }
    int currentPage() const;
    Label* bigValueLabel(int page) const { return mBigValueLabel[page].get(); }
    Label* unitLabel(int page) const { return mUnitLabel[page].get(); }
    Label* valueLabel(int i) const { return mValueLabels[i].get(); }
    Label* timeLabel(int page) const { return mTimeLabel[page].get(); }
    Label* dateLabel(int page) const { return mDateLabel[page].get(); }
    Button* captureButton() const { return mCaptureButton.get(); }
    Button* flashButton() const { return mFlashButton.get(); }
    Button* switchButton() const { return mSwitchButton.get(); }
    Button* galleryButton() const { return mGalleryButton.get(); }
    Button* filterButton() const { return mFilterButton.get(); }
    Button* backToCaptureButton() const { return mBackToCaptureButton.get(); }
    Button* settingsButton() const { return mSettingsButton.get(); }
    ImageView* handView() const { return mHandView.get(); }
    ImageView* previewView() const { return mPreviewView.get(); }
    ScrollView* scrollView() const { return mScrollView.get(); }
    View* footerView() const { return mFooterView.get(); }
    View* headerView() const { return mHeaderView.get(); }
    View* filterPreview() const { return mFilterPreview.get(); }
    Label* permissionLabel() const { return mPermissionNotificationLabel.get(); }
    ProgressHUD* hud() const { return mHud.get(); }
    SocialShareView* shareView() const { return mSocialShareView.get(); }
    PhonoshotSettingsView* settingsView() const { return mSettingsView.get(); }
    CaptureSessionManager* captureManager() const { return mCaptureSessionManager.get(); }
    ImagePtr originImage() const { return mOriginImage; }
    ImagePtr stampedImage() const { return mImage; }
    const PhonoshotSnapshot& snapshot() const { return mSnapshot; }
    const std::string& locationName() const { return mLocationName; }
    void setLocationName(const std::string& name) { mLocationName = name; }
    double handAngle() const { return mHandAngle; }
    // The stamping scale: 1 on a tablet, else the screen's.
    static double stampScale();

private:
    std::shared_ptr<DecibelCameraView> self();
    std::shared_ptr<Button> iconButton(const char* image, std::function<void(DecibelCameraView*)> action);
    std::shared_ptr<Label> overlayLabel(const Font& font);
    void initOverlay();
    void layoutOverlayPage1();
    void placePlaceLine();
    void setTimeLines();
    void setUpCaptureSession();
    void playClick();
    void showFailure(const std::string& message);
    void showWarning(const std::string& message);
    // A share that could not be sent or posted: what, and the composer's reason.
    void showSendFailure(const std::string& what, const std::string& reason);
    // The photo as tmp/NAME for a hand-off: its path, or "" with the alert that says why.
    std::string writeHandOff(const std::string& name);
    // "The photo could not be saved." over the system's reason for `error`.
    void showSaveFailure(int error);

    std::shared_ptr<Label> mPermissionNotificationLabel;
    ImagePtr mOriginImage;
    bool mStopUpdateDecibel = false;
    int mCurrentValue = 0, mAverageValue = 0, mPeakValue = 0, mMaxValue = 0;
    PhonoshotSnapshot mSnapshot;
    int mMode = 0;
    std::shared_ptr<ImageView> mPreviewView;
    ViewPtr mFilterPreview;
    ImagePtr mImage;
    std::unique_ptr<CaptureSessionManager> mCaptureSessionManager;
    std::shared_ptr<ImageView> mTitleView;
    ViewPtr mHeaderView, mFooterView;
    std::shared_ptr<ImageView> mGaugeView, mHandView;
    std::array<ViewPtr, kPages> mInfoView;
    std::array<std::shared_ptr<Label>, kPages> mBigValueLabel, mUnitLabel, mTimeLabel, mDateLabel;
    std::array<std::shared_ptr<Label>, 3> mValueLabels;
    std::shared_ptr<View> mSeparator;
    std::shared_ptr<Button> mCaptureButton, mFlashButton, mSwitchButton, mGalleryButton, mBackToCaptureButton,
        mFilterButton, mBackButton, mSettingsButton;
    std::unique_ptr<LocationManager> mLocationManager;
    bool mLocationStopped = false;  // refused or unreachable: the foreground does not restart it
    std::string mLocationName;
    std::string mLinePlace, mLineTime, mLineDate;  // what the last clock tick showed
    std::shared_ptr<Timer> mUpdateTimer;
    std::shared_ptr<ProgressHUD> mHud;
    std::shared_ptr<Timer> mHudTimer;
    std::shared_ptr<SocialShareView> mSocialShareView;
    std::shared_ptr<ScrollView> mScrollView;
    std::shared_ptr<UICustomPageControl> mPageCtrl;
    std::shared_ptr<PhonoshotSettingsView> mSettingsView;
    std::shared_ptr<ViewController> mComposer;
    std::shared_ptr<PanGestureRecognizer> mPan;
    bool mPageTurned = false;
    double mSpacingI = 0;
    double mHandAngle = 0;
    std::string mEffect = "None";
};

class DecibelCameraViewController : public ViewController {
public:
    void loadView() override;
    DecibelCameraView* cameraView() const { return mDecibelCameraView; }

private:
    DecibelCameraView* mDecibelCameraView = nullptr;
};
