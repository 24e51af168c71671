#pragma once
// The option picker: every list choice of every settings page. The picker type fixes the
// settings key, the option titles, how the current option is found, what a choice stores and
// what is posted after it. Most types close the picker after a choice
// (kNotifyCloseUnitPicker); the sound lists stay open and play the chosen sound as a preview.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/UIView_Settings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

class RunLoop;
class Timer;

enum PickerType : int {
    PickerTypeProtractorPrimaryUnit = 0,
    PickerTypeProtractorSecondaryUnit = 1,
    PickerTypeProtractorUnitToSnap = 2,
    PickerTypeProtractorDegreeSnap = 3,
    PickerTypeProtractorGradianSnap = 4,
    PickerTypeProtractorRadianSnap = 5,
    PickerTypeProtractorRevolutionSnap = 6,
    PickerTypeRulerPrimaryUnit = 7,
    PickerTypeRulerSecondaryUnit = 8,
    PickerTypeRulerUnitToSnap = 9,
    PickerTypeRulerCentimeterSnap = 10,
    PickerTypeRulerInchSnap = 11,
    PickerTypeRulerPixelSnap = 12,
    PickerTypeRulerPicaSnap = 13,
    PickerTypeSurfaceLevelUnit = 14,
    PickerTypeSurfaceLevelSkin = 15,
    PickerTypeSpiritLevelUnit = 16,
    PickerTypeSpiritLevelSkin = 17,
    PickerTypePlumbBobUnit = 18,
    PickerTypeSeismometerScaleType = 19,
    PickerTypeSeismometerAlarmLevel = 20,
    PickerTypeSeismometerAlarmSound = 21,
    PickerTypeTimerAlarmSound = 22,
    PickerTypeTimerDefaultDuration = 23,
    PickerTypeMetronomeFlashType = 24,
    PickerTypeMetronomeSoundFirstBeat = 25,
    PickerTypeMetronomeSoundMainBeat = 26,
    PickerTypeMetronomeSoundSubBeat = 27,
    PickerTypeTeslameterUnit = 28,
    PickerTypeTeslameterAlertSound = 29,
    PickerTypeCompassHeadingType = 30,
    PickerTypeAltimeterMeasurementSystem = 31,
    PickerTypeBarometerUnit = 32,
    // The count: a new type takes this place, with its row in PickerView.cpp's kPickerTypes.
    PickerTypeEnd,
};
inline constexpr int kPickerTypeCount = PickerTypeEnd;
inline constexpr const char* kNoSound = "No sound";

// The timers' duration presets as option titles. The timers install theirs; until then the
// seventeen standard ones (5 seconds .. 24 hours).
using TimerDurationTitles = std::function<std::vector<std::string>()>;
void setTimerDurationTitles(TimerDurationTitles titles);  // empty: the standard ones
std::vector<std::string> timerDurationTitles();

class PickerView : public UIView_Settings {
public:
    // Seconds between the choice of a sound row and its handling (the highlight shows first).
    static constexpr double kSoundChoiceDelay = 0.1;

    // make<PickerView>(frame, type). A type outside 0..kPickerTypeCount - 1 gives an empty list.
    virtual bool initWithFrame(const Rect& frame, int type);
    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, 0); }

    void initFileData();
    void initSettingKeyArray();
    void initOptionArray();
    void initSubviews() override;
    // The row that carries the check mark; may lie outside the rows for a damaged value.
    int getCurrentValue() const;
    void reloadData();
    int pickerType() const { return mPickerType; }

    // Row titles, the settings key and (sound types) the files of the picker's type.
    const std::vector<std::string>& optionTitles() const;
    std::string settingKey() const;
    const std::vector<std::string>& files() const { return arrFile; }
    int rowCount() const;
    static bool isSoundType(int type);
    static bool isLoopingPreviewType(int type);  // 21, 22, 29
    // The bundle folder of a sound type ("timer_alarm"), "" for the others.
    static std::string soundFolder(int type);

    int numberOfSectionsInTableView(TableView& tableView) override { return 1; }
    int numberOfRowsInSection(TableView& tableView, int section) override { return rowCount(); }
    double heightForHeaderInSection(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void performWhenSelectUnit(const IndexPath& indexPath);
    // The screen has popped the picker or is closing: a choice still in its 0.1 s deferral is
    // stored but plays no preview, since nothing would be left to stop it.
    void setLeaving() { mLeaving = true; }
    bool isLeaving() const { return mLeaving; }

private:
    // The store a choice goes to: gSettings, or the current timer slot for 22 and 23.
    Value* targetStore() const;
    const Value& storedValue() const;
    void store(Value value);
    bool trueNorthRefused(int row) const;

    int32_t mPickerType = 0;
    std::vector<std::vector<std::string>> mOptionArray;
    std::vector<std::string> mSettingKeyArray;
    std::vector<std::string> arrFile;
    bool mLeaving = false;
    ObserverBag mObservers;
};
