/*
 * Builds a settings list picker for one type: a table of options with a checkmark on the stored
 * choice, which writes the chosen row back and posts notifications. Each type has a row in
 * kPickerTypes giving its settings key and option list. The per-type arrays are indexed by type,
 * and the static_assert keeps that valid. initWithFrame must load the sound files first, because
 * the sound titles and the current row both come from arrFile; the key and option arrays follow,
 * then the table. A selection runs on a later run-loop pass through a weak reference, stores its
 * value in the global settings or the current timer's slot, and posts the updates its type needs.
 */
#include "app/Settings/PickerView.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/Settings/UITableViewCellCustom.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/RunLoop.h"
#include "time/Timer/TimerPresets.h"

namespace {

// A function-local static, so the provider exists before its first use whatever the order of
// static initialisation.
TimerDurationTitles& timerTitlesProvider() {
    static TimerDurationTitles provider;
    return provider;
}

// The labels of the timers' preset table, asked from 0 upwards until there is none.
std::vector<std::string> standardTimerDurationTitles() {
    std::vector<std::string> titles;
    // Stops at the first index with no label, so the list follows the length of the presets table.
    for (int i = 0;; ++i) {
        std::optional<std::string> label = TimerPresets::getStringIntervalFromIndex(i);
        if (!label) break;
        titles.push_back(*label);
    }
    return titles;
}

// The option lists the types show.
enum class Options {
    AngleUnits, WholeSnaps, RadianSnaps, RevolutionSnaps, RulerUnits, CentimeterSnaps, InchSnaps, PixelSnaps,
    PicaSnaps, LevelUnits, Skins, ScaleTypes, AlarmLevels, Sounds, TimerDurations, FlashTypes, TeslameterUnits,
    HeadingTypes, MeasurementSystems, PressureUnits,
};

struct PickerTypeRow {
    PickerType type;
    const char* key;  // what a choice is stored under
    Options options;
};

// One row a type, in type order (checked below).
constexpr PickerTypeRow kPickerTypes[] = {
    {PickerTypeProtractorPrimaryUnit, kSettingProtractorPrimaryUnit, Options::AngleUnits},
    {PickerTypeProtractorSecondaryUnit, kSettingProtractorSecondaryUnit, Options::AngleUnits},
    {PickerTypeProtractorUnitToSnap, kSettingProtractorUnitToSnap, Options::AngleUnits},
    {PickerTypeProtractorDegreeSnap, kSettingProtractorDegreeSnap, Options::WholeSnaps},
    {PickerTypeProtractorGradianSnap, kSettingProtractorGradianSnap, Options::WholeSnaps},
    {PickerTypeProtractorRadianSnap, kSettingProtractorRadianSnap, Options::RadianSnaps},
    {PickerTypeProtractorRevolutionSnap, kSettingProtractorRevolutionSnap, Options::RevolutionSnaps},
    {PickerTypeRulerPrimaryUnit, kSettingRulerPrimaryUnit, Options::RulerUnits},
    {PickerTypeRulerSecondaryUnit, kSettingRulerSecondaryUnit, Options::RulerUnits},
    {PickerTypeRulerUnitToSnap, kSettingRulerUnitToSnap, Options::RulerUnits},
    {PickerTypeRulerCentimeterSnap, kSettingRulerCentimeterSnap, Options::CentimeterSnaps},
    {PickerTypeRulerInchSnap, kSettingRulerInchSnap, Options::InchSnaps},
    {PickerTypeRulerPixelSnap, kSettingRulerPixelSnap, Options::PixelSnaps},
    {PickerTypeRulerPicaSnap, kSettingRulerPicaSnap, Options::PicaSnaps},
    {PickerTypeSurfaceLevelUnit, kSettingSurfaceLevelUnit, Options::LevelUnits},
    {PickerTypeSurfaceLevelSkin, kSettingSurfaceLevelSkin, Options::Skins},
    {PickerTypeSpiritLevelUnit, kSettingSpiritLevelUnit, Options::LevelUnits},
    {PickerTypeSpiritLevelSkin, kSettingSpiritLevelSkin, Options::Skins},
    {PickerTypePlumbBobUnit, kSettingPlumbBobUnit, Options::LevelUnits},
    {PickerTypeSeismometerScaleType, kSettingSeismometerScaleType, Options::ScaleTypes},
    {PickerTypeSeismometerAlarmLevel, kSettingSeismometerAlarmLevel, Options::AlarmLevels},
    {PickerTypeSeismometerAlarmSound, kSettingSeismometerAlarmSound, Options::Sounds},
    {PickerTypeTimerAlarmSound, kSettingTimerAlarmSound, Options::Sounds},
    {PickerTypeTimerDefaultDuration, kSettingTimerDefaultDuration, Options::TimerDurations},
    {PickerTypeMetronomeFlashType, kSettingMetronomeFlashType, Options::FlashTypes},
    {PickerTypeMetronomeSoundFirstBeat, kSettingMetronomeSoundFirstBeat, Options::Sounds},
    {PickerTypeMetronomeSoundMainBeat, kSettingMetronomeSoundMainBeat, Options::Sounds},
    {PickerTypeMetronomeSoundSubBeat, kSettingMetronomeSoundSubBeat, Options::Sounds},
    {PickerTypeTeslameterUnit, kSettingTeslameterUnit, Options::TeslameterUnits},
    {PickerTypeTeslameterAlertSound, kSettingTeslameterAlertSound, Options::Sounds},
    {PickerTypeCompassHeadingType, kSettingCompassHeadingType, Options::HeadingTypes},
    {PickerTypeAltimeterMeasurementSystem, kSettingAltimeterMeasurementSystem, Options::MeasurementSystems},
    {PickerTypeBarometerUnit, kSettingBarometerUnit, Options::PressureUnits},
};
// A type left out, or rows out of order, would give a picker another type's key and list.
constexpr bool pickerRowsInTypeOrder() {
    if (std::size(kPickerTypes) != kPickerTypeCount) return false;
    // Each row's type must equal its index and carry a key, so the code below can read
    // kPickerTypes[type] directly by type.
    for (int type = 0; type < kPickerTypeCount; ++type)
        if (kPickerTypes[type].type != type || !kPickerTypes[type].key) return false;
    return true;
}
static_assert(pickerRowsInTypeOrder(), "kPickerTypes holds one row for each picker type, in type order");

// Looks each key up in the localised strings, keeping their order.
std::vector<std::string> localised(std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (const char* k : keys) out.push_back(LocalizedString(k));
    return out;
}

std::string withoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, not the file: "a.b/c" stays whole, while
    // "bell.mp3" becomes "bell".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// First letter of each word upper case, the rest lower case (ASCII letters).
std::string capitalised(const std::string& text) {
    std::string out = text;
    bool wordStart = true;
    for (char& c : out) {
        if (utf8::isAsciiSpace(c)) {
            wordStart = true;
            continue;
        }
        // Example: "fire ALARM" becomes "Fire Alarm"; each run of spaces starts a new word.
        c = wordStart ? utf8::upperAscii(c) : utf8::lowerAscii(c);
        wordStart = false;
    }
    return out;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return utf8::equalFolded(a, b);
}

void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

}  // namespace

// An empty provider restores the presets table; a set one replaces it for every later picker.
void setTimerDurationTitles(TimerDurationTitles titles) { timerTitlesProvider() = std::move(titles); }

std::vector<std::string> timerDurationTitles() {
    // A set provider wins; otherwise the labels are read from the presets table on each call.
    if (auto& provider = timerTitlesProvider()) return provider();
    return standardTimerDurationTitles();
}

bool PickerView::isSoundType(int type) {
    // Types out of range are never sound types, so callers may pass any int.
    return type >= 0 && type < kPickerTypeCount && kPickerTypes[type].options == Options::Sounds;
}

bool PickerView::isLoopingPreviewType(int type) {
    return type == PickerTypeSeismometerAlarmSound || type == PickerTypeTimerAlarmSound ||
           type == PickerTypeTeslameterAlertSound;
}

std::string PickerView::soundFolder(int type) {
    // Returns an empty folder for non-sound types; initFileData returns before using it for them.
    switch (type) {
    case PickerTypeSeismometerAlarmSound: return "seismometer/seismometer_alarm";
    case PickerTypeTimerAlarmSound: return "timer_alarm";
    case PickerTypeMetronomeSoundFirstBeat:
    case PickerTypeMetronomeSoundMainBeat:
    case PickerTypeMetronomeSoundSubBeat: return "metronome_beat";
    case PickerTypeTeslameterAlertSound: return "teslameter_alarm";
    default: return "";
    }
}

bool PickerView::initWithFrame(const Rect& frame, int type) {
    if (!UIView_Settings::initWithFrame(frame)) return false;
    mPickerType = type;
    // The picker still builds, and optionTitles and settingKey fall back to an empty list and an
    // empty key.
    if (type < 0 || type >= kPickerTypeCount) Log::printf("PickerView: no picker type %d; the list stays empty", type);
    if (type == PickerTypeCompassHeadingType) {
        std::weak_ptr<View> weak = weak_from_this();
        // Only the compass picker listens. It reloads so the true-north row can change its look,
        // and the weak reference lets the view go while it is still registered.
        mObservers.observe(kNotifyUpdateCompassHeadingType, [weak](const Notification&) {
            if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) self->reloadData();
        });
    }
    // Order matters: initOptionArray builds the sound titles from arrFile, and initSubviews wires
    // the table to this object before it is loaded below.
    initFileData();
    initSettingKeyArray();
    initOptionArray();
    initSubviews();
    // The table takes its size first, so the scroll below stays within the content.
    layoutIfNeeded();

    mSettingsTable->reloadData();
    const int rows = rowCount();
    if (rows > 0) {
        // For sound types getCurrentValue needs arrFile, which is already loaded above.
        const int current = getCurrentValue();
        // A damaged stored value matches no row: show the list from its top, unmarked.
        if (current >= 0 && current < rows)
            mSettingsTable->scrollToRowAtIndexPath(IndexPath(0, current), TableViewScrollPosition::Top, false);
        else
            mSettingsTable->setContentOffset(Point(0, 0), false);
    }
    return true;
}

void PickerView::initFileData() {
    arrFile.clear();
    // Only sound types list files; all other types keep arrFile empty.
    if (!isSoundType(mPickerType)) return;
    const std::string folder = Paths::bundle() + "/" + soundFolder(mPickerType);
    std::vector<std::string> files;
    listFilesWithExtension(std::string("mp3"), files, folder);
    // Sorted by compareByName, so the row order does not depend on the order the files are listed
    // in.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return compareByName(a, b) < 0; });
    if (files.empty()) Log::printf("PickerView: no sounds in %s", folder.c_str());
    // The static_assert fixes the table order, so this covers the three metronome beats and the
    // teslameter alert. Their row 0 becomes kNoSound, which shifts every file down one row, and
    // the selection handler treats row 0 as silence.
    if (mPickerType >= 25) files.insert(files.begin(), kNoSound);
    arrFile = std::move(files);
}

void PickerView::initSettingKeyArray() {
    mSettingKeyArray.clear();
    // One key per type, in table order, so settingKey can index by mPickerType.
    for (const PickerTypeRow& row : kPickerTypes) mSettingKeyArray.push_back(row.key);
}

void PickerView::initOptionArray() {
    std::vector<std::string> soundTitles;
    for (const std::string& f : arrFile) {
        // kNoSound keeps its own text, untouched by the extension and case handling below.
        if (f == kNoSound) {
            soundTitles.push_back(f);
            continue;
        }
        const std::string stem = withoutExtension(f);
        // Only the seismometer and timer alarm names are capitalised; the other types show their
        // stems as stored.
        const bool alarm = mPickerType == PickerTypeSeismometerAlarmSound || mPickerType == PickerTypeTimerAlarmSound;
        soundTitles.push_back(alarm ? capitalised(stem) : stem);
    }
    // The sounds and the timers' durations are read for the picker's own type only.
    auto titles = [&](const PickerTypeRow& row) -> std::vector<std::string> {
        const bool own = row.type == mPickerType;
        switch (row.options) {
        case Options::AngleUnits: return localised({"Degree", "Radian", "Gradian", "Revolution"});
        case Options::WholeSnaps: return {"1", "5", "10"};
        case Options::RadianSnaps: return {"0.01", "0.05", "0.1"};
        case Options::RevolutionSnaps: return {"1/36", "1/18", "1/12"};
        case Options::RulerUnits: return {"Centimeter", "Inch", "Pixel", "Pica (PostScript)"};
        case Options::CentimeterSnaps: return {"0.1 cm", "0.5 cm", "1 cm"};
        case Options::InchSnaps: return {"1/16 inch", "1/4 inch", "1/2 inch"};
        case Options::PixelSnaps: return {"10 pixels", "20 pixels", "50 pixels"};
        case Options::PicaSnaps: return {"1 picas", "5 picas", "10 picas"};
        case Options::LevelUnits: return localised({"Degree", "Radian", "Gradian", "Slope"});
        case Options::Skins: return localised({"Bubble", "Galaxy"});
        case Options::ScaleTypes: return localised({"Linear", "Logarithmic"});
        case Options::AlarmLevels: return localised({"High", "Medium", "Low"});
        case Options::Sounds: return own ? soundTitles : std::vector<std::string>{};
        case Options::TimerDurations: return own ? timerDurationTitles() : std::vector<std::string>{};
        case Options::FlashTypes: return localised({"Every Beat", "First Beat"});
        case Options::TeslameterUnits: return {"Micro Tesla (\xC2\xB5T)", "Mili Gauss (mG)"};
        case Options::HeadingTypes: return localised({"True north", "Magnetic north"});
        case Options::MeasurementSystems: return localised({"Meter", "Foot"});
        case Options::PressureUnits: return localised({"hPa", "mbar", "mmHg", "Torr", "psi", "atm", "inHg"});
        }
        return {};
    };
    mOptionArray.clear();
    // Pushed in table order, so mOptionArray[type] is the list for that type.
    for (const PickerTypeRow& row : kPickerTypes) mOptionArray.push_back(titles(row));
}

void PickerView::initSubviews() {
    UIView_Settings::initSubviews();
    mSettingsTable->setDataSource(this);
    mSettingsTable->setDelegate(this);
}

const std::vector<std::string>& PickerView::optionTitles() const {
    static const std::vector<std::string> kNone;
    // Returns an empty list for a type out of range, which makes rowCount 0.
    if (mPickerType < 0 || mPickerType >= static_cast<int>(mOptionArray.size())) return kNone;
    return mOptionArray[mPickerType];
}

std::string PickerView::settingKey() const {
    if (mPickerType < 0 || mPickerType >= static_cast<int>(mSettingKeyArray.size())) return "";
    return mSettingKeyArray[mPickerType];
}

int PickerView::rowCount() const { return static_cast<int>(optionTitles().size()); }

Value* PickerView::targetStore() const {
    // Timer settings belong to the timer being edited: gTimerSettings holds one store per slot,
    // chosen by gCurrentTimerIndex. An index outside 0 to kMaxTimerSlots - 1 gives no store.
    if (mPickerType == PickerTypeTimerAlarmSound || mPickerType == PickerTypeTimerDefaultDuration) {
        if (gCurrentTimerIndex < 0 || gCurrentTimerIndex >= kMaxTimerSlots) return nullptr;
        return &gTimerSettings[gCurrentTimerIndex];
    }
    return &gSettings;
}

const Value& PickerView::storedValue() const {
    static const Value kNull;
    const Value* store = targetStore();
    // Reads the type's key from whichever store applies; when there is none, it returns a shared
    // null Value.
    return store ? (*store)[settingKey()] : kNull;
}

void PickerView::store(Value value) {
    Value* target = targetStore();
    // With no valid timer slot, the choice is logged and dropped, and nothing is written.
    if (!target) {
        Log::printf("PickerView: no timer slot %d to store %s in", gCurrentTimerIndex, settingKey().c_str());
        return;
    }
    target->set(settingKey(), std::move(value));
}

int PickerView::getCurrentValue() const {
    const Value& stored = storedValue();
    // The three protractor unit types store 4 for the fourth row, so a stored 4 maps back to row
    // 3; other values are used as the row.
    if (mPickerType >= 0 && mPickerType <= 2) {
        const int unit = stored.intValue();
        return unit == 4 ? 3 : unit;
    }
    if (isSoundType(mPickerType)) {
        const std::string name = stored.stringValue();
        // Sound choices are stored as file names. The row is the file that matches ignoring case,
        // or row 0 when none does.
        for (size_t i = 0; i < arrFile.size(); ++i)
            if (equalsIgnoringCase(arrFile[i], name)) return static_cast<int>(i);
        return 0;
    }
    // Every other type stores the row index itself.
    return stored.intValue();
}

void PickerView::reloadData() {
    if (mSettingsTable) mSettingsTable->reloadData();
}

double PickerView::heightForHeaderInSection(TableView&, int) { return dimenFloat("TABLEVIEW_SECTION_HEADER_NO_TITLE_HEIGHT"); }

bool PickerView::trueNorthRefused(int row) const {
    // True north is refused only when the device has a heading sensor but location services are
    // not usable.
    return mPickerType == PickerTypeCompassHeadingType && row == 0 && LocationServices::headingAvailable() &&
           !gLocationServicesUsable;
}

std::shared_ptr<TableViewCell> PickerView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& ip) {
    // Only section 0 has rows; any other index path gets no cell.
    if (ip.section != 0 || ip.row < 0 || ip.row >= rowCount()) return nullptr;
    auto cell = tableView.dequeueReusableCell<UITableViewCellCustom>("cellID");
    if (!cell) {
        cell = make<UITableViewCellCustom>(TableViewCellStyle::Default, "cellID");
        cell->setAccessoryType(TableViewCellAccessoryType::None);
    }
    const int rows = rowCount();
    // A single row gets position 3; otherwise rowPosition picks the position from the row's index
    // and the row count.
    cell->setPosition(rows == 1 ? 3 : rowPosition(ip.row, rows), true);
    cell->textLabel()->setText(optionTitles()[ip.row]);
    if (mPickerType == PickerTypeCompassHeadingType) {
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        cell->textLabel()->setTextColor(Color::whiteColor());
        cell->textLabel()->setHighlightedTextColor(Color::whiteColor());
        // The refused true-north row is drawn grey with no selection style. A tap still reaches
        // the handler, which shows the alert.
        if (trueNorthRefused(ip.row)) {
            cell->textLabel()->setTextColor(Color::darkGray());
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        }
    } else {
        cell->textLabel()->setTextColor(Color::whiteColor());
    }
    // Each cell recomputes the current value, so a reloadData after a store moves the checkmark.
    cell->setCheckmark(ip.row == getCurrentValue());
    return cell;
}

void PickerView::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
    if (ip.section != 0) return;
    std::weak_ptr<View> weak = weak_from_this();
    auto run = [weak, ip] {
        if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) self->performWhenSelectUnit(ip);
    };
    // Sound types wait kSoundChoiceDelay before acting, and the others run on the next pass. The
    // weak reference skips the work if the picker is gone by then.
    if (isSoundType(mPickerType))
        RunLoop::main().performAfter(kSoundChoiceDelay, run);
    else
        RunLoop::main().performLater(run);
}

void PickerView::performWhenSelectUnit(const IndexPath& ip) {
    const int r = ip.row;
    // Deselects first, so the highlight clears even when the row is out of range.
    if (mSettingsTable) mSettingsTable->deselectRowAtIndexPath(ip, true);
    if (r < 0 || r >= rowCount()) return;
    const std::string folder = soundFolder(mPickerType);
    auto preview = [&](bool loop) {
        // No preview plays once mLeaving is set.
        if (!mLeaving) playAlarmPreviewSound(arrFile[r], folder, loop);
    };
    switch (mPickerType) {
    case PickerTypeProtractorPrimaryUnit:
    case PickerTypeProtractorSecondaryUnit:
    case PickerTypeProtractorUnitToSnap:
        // Row 3 is stored as 4, the reverse of the mapping in getCurrentValue.
        store(r == 3 ? 4 : r);
        post(kNotifyCloseUnitPicker);
        break;
    case PickerTypeSeismometerAlarmLevel:
        store(r);
        post(kNotifyUpdateSettingsChanged);
        post(kNotifyCloseUnitPicker);
        break;
    case PickerTypeSeismometerAlarmSound:
    case PickerTypeTimerAlarmSound:
        // These pickers stay open: the table reloads to move the checkmark, and the choice plays
        // as a looping preview. These lists have no silent row, so every row is a file.
        store(arrFile[r]);
        reloadData();
        preview(true);
        post(kUpdateAxisSetting);
        break;
    case PickerTypeTimerDefaultDuration:
        store(r);
        post(kUpdateAxisSetting);
        post(kNotifyCloseUnitPicker);
        break;
    case PickerTypeMetronomeSoundFirstBeat:
    case PickerTypeMetronomeSoundMainBeat:
    case PickerTypeMetronomeSoundSubBeat:
        store(arrFile[r]);
        reloadData();
        // Row 0 is kNoSound here, so choosing it stops any preview instead of playing one.
        if (r > 0)
            preview(false);
        else
            stopAlarmPreviewSound();
        post(kUpdateAxisSetting);
        break;
    case PickerTypeTeslameterUnit:
        store(r);
        post(kNotifyCloseUnitPicker);
        post(kNotifyUpdateSettingsChanged);
        break;
    case PickerTypeTeslameterAlertSound:
        store(arrFile[r]);
        reloadData();
        // Row 0 is silence, as for the metronome, but a chosen alert loops its preview.
        if (r > 0)
            preview(true);
        else
            stopAlarmPreviewSound();
        post(kUpdateAxisSetting);
        break;
    case PickerTypeCompassHeadingType:
        // A refused true north shows the alert and stores nothing; the picker stays open.
        if (trueNorthRefused(r)) {
            if (auto alert = CustomAlertView::alertWith(
                    LocalizedString("Your device currently does not support this mode. Enable location services and "
                                    "internet to use this."),
                    {LocalizedString("Close")}))
                alert->show();
            break;
        }
        store(r);
        post(kNotifyCloseUnitPicker);
        break;
    default:
        // Every other type stores its row index and closes the picker.
        store(r);
        post(kNotifyCloseUnitPicker);
        break;
    }
}
