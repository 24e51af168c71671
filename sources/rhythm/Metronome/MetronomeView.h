#pragma once
// The metronome (instrument 8): a small LED screen with the tempo and the lock, setlist, info
// and menu keys on top; below, a framed panel with the main display (time signature, note
// glyph, a row of beat LEDs and a row of subdivision LEDs), the volume slider, the subdivision
// key, the tempo wheel, the tap pad and the start/stop key. The beat runs on the mixer's sample
// clock (MetronomeBeatEngine); the LEDs and the full-screen flash change when each event is
// heard. Typing a tempo on the keypad, the lists, the setlist panels and the help bubbles put
// something over the screen; whatever opens stops the beat and resumes it when it closes.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/HoleScreenView.h"
#include "Common/NumpadView.h"
#include "Common/ToolViewController.h"
#include "Common/TooltipView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "rhythm/Metronome/LoadView.h"
#include "rhythm/Metronome/MeterListView.h"
#include "rhythm/Metronome/MetronomeBeatEngine.h"
#include "rhythm/Metronome/MetronomeFlashView.h"
#include "rhythm/Metronome/MetronomeVolumeControl.h"
#include "rhythm/Metronome/MetronomeWheelView.h"
#include "rhythm/Metronome/SaveView.h"
#include "rhythm/Metronome/SubdivisionListView.h"
#include "rhythm/Metronome/TapView.h"

class MetronomeView : public BaseView,
                      public MetronomeBeatEngineDelegate,
                      public NumpadViewDelegate,
                      public MeterListViewDelegate,
                      public SubdivisionListViewDelegate,
                      public LoadViewDelegate,
                      public SaveViewDelegate {
public:
    static constexpr int kBeatNodes = 13;
    static constexpr int kSubdivisionNodes = 8;

    ~MetronomeView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void initNotifications() override;
    void initImages() override;
    void initSubviews() override;
    void initMainLedScreen();
    int calculateButtonSpace() const;
    // The width of the small LED screen that shows any tempo whole with its unit.
    static double tempoScreenNeed();
    void layoutLabels();
    void layoutMeterNodes();
    void layoutControls() override;
    // The dial at its design size, made smaller where that size would not fit the panel: every
    // tempo number inside the panel's content and off the other controls.
    void fitWheel();

    // ---- Displays ----
    void updateMeterLabel();
    void updateSubdivisionButtonLabel();
    void updateScreen();

    // ---- Beat ----
    void startMetronome();
    void stopMetronome();
    void metronomeEventHeard(const MetronomeBeatEvent& event) override;
    void runNode(int subdivCount, int beatCount);
    void resetBeatState();
    void changeNode();
    void blinkBeatNode();
    void blinkSubdivisionNode();
    void initFlashView();
    void removeFlashView();
    void showFlashView();
    void hideFlashView();
    void onUpdateFlashState();
    void pause() override;
    void resume() override;

    // ---- Controls ----
    void toggleButton(Button* sender);
    void applyLockState(bool locked);
    void doModal(bool modal);
    void changeBPM();
    void loadFromList();
    void slideVolume();
    void rotateViewToOrientation(int orientation, bool animated) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;

    // ---- Keypad ----
    void showNumpadView();
    void hideNumpadView();
    void numpad(NumpadView* numpad, const std::string& keycode) override;
    void numpadDidClosed() override;
    void setDisplayBPMLabel(bool editing);

    // ---- Panels ----
    void openSubdivisionListView();
    void closeSubdivisionListView();
    void openMeterListView();
    void closeMeterListView();
    void openLoadView();
    void closeLoadView();
    void openSaveView();
    void closeSaveView();
    void subdivisionListView(SubdivisionListView* list, bool changed) override;
    void meterListView(MeterListView* list, bool changed) override;
    void loadView(LoadView* panel, bool changed) override;
    void saveView(SaveView* panel, bool changed) override;

    // ---- Help ----
    std::vector<HelpTip> helpTips() override;
    // What the screens show and the dial's tempo numbers.
    std::vector<Rect> helpReadingRects() override;
    std::vector<Rect> helpKeptReadingRects() override;
    void showHelp() override;
    void hideHelp() override;

    // ---- Read by tests and the script driver ----
    bool isPlaying() const { return mIsPlaying; }
    int shownBPM() const { return mBPM; }
    const MetronomeBeatEngine& engine() const { return mEngine; }
    float subDuration() const { return mEngine.subDuration(); }
    Label* valueLabel() const { return mLabelArray[1].get(); }
    Label* unitLabel() const { return mLabelArray[0].get(); }
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    DotHoleScreenView* mainLedScreen() const { return mMainLedScreen.get(); }
    Label* meterNumeratorLabel() const { return mMeterLabel[0].get(); }
    Label* meterDenominatorLabel() const { return mMeterLabel[1].get(); }
    Label* subdivisionLabel() const { return mSubdivisionLabel.get(); }
    Label* subdivisionButtonLabel() const { return mSubdivisionButtonLabel.get(); }
    Label* noticeLabel() const { return mNoticeLabel.get(); }
    ImageView* beatNode(int i) const { return i >= 0 && i < kBeatNodes ? mNodeBlue[size_t(i)].get() : nullptr; }
    ImageView* subdivisionNode(int i) const { return i >= 0 && i < kSubdivisionNodes ? mNodeOrange[size_t(i)].get() : nullptr; }
    ImageView* blinkNode(int i) const { return i == 0 || i == 1 ? mBlinkNodeView[size_t(i)].get() : nullptr; }
    MetronomeFlashView* flashView() const { return mFlashView.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    Button* lockButton() const { return mLockButton.get(); }
    Button* saveButton() const { return mSaveButton.get(); }
    Button* loadButton() const { return mLoadButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* subdivisionButton() const { return mSubdivisionButton.get(); }
    MetronomeVolumeControl* volumeControl() const { return mVolumeControl.get(); }
    MetronomeWheelView* wheelView() const { return mWheelView.get(); }
    TapView* tapView() const { return mTapButton.get(); }
    NumpadView* numpadView() const { return mNumpadView.get(); }
    MeterListView* meterList() const { return mMeterListView.get(); }
    SubdivisionListView* subdivisionList() const { return mSubdivisionListView.get(); }
    LoadView* loadPanel() const { return mLoadView.get(); }
    SaveView* savePanel() const { return mSaveView.get(); }
    TooltipView* volumeTooltip() const { return mVolumeTooltip; }
    View* frameView() const;

private:
    // The beat and subdivision lights shown, in the help container's coordinates.
    std::vector<Rect> beatLightRects();
    std::shared_ptr<Button> twoStateButton(const char* image);
    std::shared_ptr<UILabel_VerticalAlignmentSupported> tempoLabel(const Font& font);
    void setStartStopPicture(bool playing);
    int anchoredPanelMargin() const;
    Point inContent(const View* view, Point p) const;
    static bool soundOn();
    static bool soundAudible();

    std::array<std::shared_ptr<UILabel_VerticalAlignmentSupported>, 2> mLabelArray;
    std::shared_ptr<LedScreenView> mLedFrameView;
    std::shared_ptr<DotHoleScreenView> mMainLedScreen;
    std::shared_ptr<MetronomeFlashView> mFlashView;
    int mBPM = 120;
    std::array<std::shared_ptr<Label>, 2> mMeterLabel;
    std::shared_ptr<Label> mSubdivisionLabel;
    std::shared_ptr<Label> mNoticeLabel;
    std::shared_ptr<Button> mMenuButton, mSaveButton, mLoadButton, mInfoButton, mStartStopButton, mLockButton,
        mSubdivisionButton;
    std::shared_ptr<Label> mSubdivisionButtonLabel;
    std::shared_ptr<MetronomeVolumeControl> mVolumeControl;
    TooltipView* mVolumeTooltip = nullptr;
    ImagePtr mBlueDimmedImage, mOrangeDimmedImage, mBlueGlowedImage, mOrangeGlowedImage;
    std::array<std::shared_ptr<ImageView>, kSubdivisionNodes> mNodeOrange;
    std::array<std::shared_ptr<ImageView>, kBeatNodes> mNodeBlue;
    std::array<std::shared_ptr<ImageView>, 2> mBlinkNodeView;
    std::shared_ptr<MeterListView> mMeterListView;
    std::shared_ptr<MetronomeWheelView> mWheelView;
    std::shared_ptr<TapView> mTapButton;
    std::shared_ptr<LoadView> mLoadView;
    std::shared_ptr<SaveView> mSaveView;
    std::shared_ptr<NumpadView> mNumpadView;
    bool mIsPlaying = false;
    int mLastBPM = 120;
    std::shared_ptr<SubdivisionListView> mSubdivisionListView;
    bool mCacheFlashEnable = false;
    bool mCacheFlashOnFirstBeat = false;
    bool mIsVirginEdit = false;
    int mEditIndex = 1;
    MetronomeBeatEngine mEngine;
};

class MetronomeViewController : public ToolViewControllerOf<MetronomeView> {};
