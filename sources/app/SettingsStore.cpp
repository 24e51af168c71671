/*
 * Holds the settings defaults table and the per-slot timer defaults, and brings stored settings
 * back into shape. repairSettings first fills or converts every defaulted key through
 * repairAgainst, then clamps the numbers listed in storedRanges, then limits sound names through
 * storedSoundName. The stored* readers use the same range table and defaults, so a value read
 * through storedChoice or storedNumber is checked the same way as one that has been repaired.
 * readDictionary is the single path from a property-list file to a dictionary; it yields null when
 * the file is missing or unreadable.
 */
#include "app/SettingsStore.h"

#include <algorithm>
#include <cmath>

#include "Common/AngleMath.h"
#include "Common/SettingsKeys.h"
#include "Common/SoundNames.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "rhythm/Flashlight/MorseCode.h"
#include "rhythm/Metronome/MetronomeSettings.h"
#include "tilt/Seismometer/SeismometerSettingsView.h"
#include "time/Timer/TimerPresets.h"

namespace {

using T = SettingType;

// Built from degrees, so the protractor angle and both sensitivity factors start at 90 degrees in
// radians.
std::vector<SettingDefault> buildDefaults() {
    const float halfPi = degreesToRadians(90);
    return {
        // General, protractor and ruler.
        {kGeneralLastUsedTool, T::Integer, getDefaultLastTool()},
        {kGeneralSoundEnable, T::Boolean, true},
        {kGeneralShowHelp, T::Boolean, false},
        {kGeneralAutoLockScreenDisable, T::Boolean, true},
        {kProtractorLastAngle, T::Float, halfPi},
        {kSettingProtractorShowHandLine, T::Boolean, true},
        {kSettingProtractorSnapEnable, T::Boolean, false},
        {kSettingProtractorUnitToSnap, T::Integer, 0},
        {kSettingProtractorDegreeSnap, T::Integer, 0},
        {kSettingProtractorRadianSnap, T::Integer, 0},
        {kSettingProtractorGradianSnap, T::Integer, 0},
        {kSettingProtractorPrimaryUnit, T::Integer, 0},
        {kSettingProtractorSecondaryUnit, T::Integer, 1},
        {kRulerCurrentPage, T::Integer, 0},
        {kRulerCurrentX, T::Float, 240.0f},
        {kSettingVRulerFlipped, T::Boolean, false},
        {kSettingRulerHFlipped, T::Boolean, false},
        {kSettingRulerShowHandLine, T::Boolean, true},
        {kSettingRulerSnapEnable, T::Boolean, false},
        {kSettingRulerUnitToSnap, T::Integer, 0},
        {kSettingRulerCentimeterSnap, T::Integer, 0},
        {kSettingRulerInchSnap, T::Integer, 0},
        {kSettingRulerPicaSnap, T::Integer, 0},
        {kSettingRulerPixelSnap, T::Integer, 0},
        {kSettingRulerPrimaryUnit, T::Integer, 0},
        {kSettingRulerSecondaryUnit, T::Integer, 1},
        {kSettingRulerLock, T::Boolean, false},
        // Surface level and spirit level.
        {kSettingSurfaceLevelLastOrientation, T::Long, 3},
        {kSettingSurfaceLevelFilteringFactor, T::Float, 0.03f},
        {kSettingSurfaceLevelSensitivityFactor, T::Float, halfPi},
        {kSettingSurfaceLevelSnapEnable, T::Boolean, true},
        {kSettingSurfaceLevelUnitToSnap, T::Integer, 0},
        {kSettingSurfaceLevelDegreeSnap, T::Integer, 0},
        {kSettingSurfaceLevelRadianSnap, T::Integer, 0},
        {kSettingSurfaceLevelGradianSnap, T::Integer, 0},
        {kSettingSurfaceLevelUnit, T::Integer, 0},
        {kSurfaceLevelOffsetLeftX, T::Float, 0.0f},
        {kSurfaceLevelOffsetLeftY, T::Float, 0.0f},
        {kSurfaceLevelOffsetLeftZ, T::Float, 0.0f},
        {kSurfaceLevelOffsetRightX, T::Float, 0.0f},
        {kSurfaceLevelOffsetRightY, T::Float, 0.0f},
        {kSurfaceLevelOffsetRightZ, T::Float, 0.0f},
        {kSettingSurfaceLevelSkin, T::Integer, 1},
        {kSettingSpiritLevelLastOrientation, T::Long, 3},
        {kSettingSpiritLevelFilteringFactor, T::Float, 0.03f},
        {kSettingSpiritLevelSensitivityFactor, T::Float, halfPi},
        {kSettingSpiritLevelUnit, T::Integer, 0},
        {kSpiritLevelCalibrationPortrait, T::Float, 0.0f},
        {kSpiritLevelCalibrationPortraitDown, T::Float, 0.0f},
        {kSpiritLevelCalibrationLandscapeLeft, T::Float, 0.0f},
        {kSpiritLevelCalibrationLandscapeRight, T::Float, 0.0f},
        {kSpiritLevelCalibrationVerticalLeft, T::Float, 0.0f},
        {kSpiritLevelCalibrationVerticalRight, T::Float, 0.0f},
        {kSpiritLevelCalibrationHorizontalUp, T::Float, 0.0f},
        {kSpiritLevelCalibrationHorizontalDown, T::Float, 0.0f},
        {kSettingSpiritLevelSkin, T::Integer, 1},
        // Plumb bob, seismometer, stopwatch, timers and metronome.
        {kSettingPlumbBobFilteringFactor, T::Float, 0.1f},
        {kSettingPlumbBobSensitivityFactor, T::Float, 1.0f},
        {kSettingPlumbBobUnit, T::Integer, 0},
        {kSettingSeismometerFrequency, T::Float, 30.0f},
        {kSettingSeismometerScaleType, T::Integer, 0},
        {kSettingSeismometerTimelineEnable, T::Boolean, false},
        {kSettingSeismometerAlarmEnable, T::Boolean, false},
        {kSettingSeismometerAlarmLevel, T::Float, 0.0f},
        {kSettingSeismometerAlarmSound, T::String, "alarm 3.mp3"},
        {kSettingSeismometerAxisX, T::Boolean, true},
        {kSettingSeismometerAxisY, T::Boolean, true},
        {kSettingSeismometerAxisZ, T::Boolean, true},
        {kSettingStopWatchRetainEnable, T::Boolean, true},
        {kSettingStopWatchSplitMode, T::Boolean, true},
        {kSettingTimerRetainEnable, T::Boolean, true},
        {kSettingTimerModeCountdown, T::Boolean, true},
        {kSettingMetronomeMeter, T::String, "3"},
        {kSettingMetronomeSubBeat, T::String, "4"},
        {kSettingMetronomeSubdivision, T::String, "1"},
        {kSettingMetronomeBPM, T::Integer, 120},
        {kSettingMetronomeVolume, T::Float, 1.0f},
        {kSettingMetronomeSoundFirstBeat, T::String, "Wood 6.mp3"},
        {kSettingMetronomeSoundMainBeat, T::String, "Wood 5.mp3"},
        {kSettingMetronomeSoundSubBeat, T::String, "Wood 5.mp3"},
        {kSettingMetronomeFlashEnable, T::Boolean, true},
        {kSettingMetronomeFlashType, T::Integer, 1},
        {kSettingMetronomeLastAngleOfWheel, T::Float, 63.0f},
        // Teslameter, sound-level meter, compass, altimeter, barometer and flashlight.
        {kSettingTeslameterUnit, T::Integer, 0},
        {kSettingTeslameterSensitivity, T::Float, 0.2f},
        {kSettingTeslameterAlertEnable, T::Boolean, true},
        {kSettingTeslameterAlertThreshold, T::Float, 200.0f},
        {kSettingTeslameterAlertSound, T::String, "Sound 4.mp3"},
        {kSettingDecibelCalibration, T::Float, 0.0f},
        {kSettingDecibelSensitivity, T::Float, 0.1f},
        {kSettingDecibelCameraFlashMode, T::Integer, 0},
        {kSettingDecibelCameraType, T::Integer, 0},
        {kSettingCompassHeadingType, T::Integer, 0},
        {kSettingAltimeterMeasurementSystem, T::Integer, 0},
        {kSettingBarometerUnit, T::Integer, 1},
        {kSettingFlashlightBrightness, T::Float, 1.0f},
        {kSettingFlashlightMorseTransmissionSpeed, T::Integer, 8},
        {kSettingFlashlightMorseTransmissionSound, T::Boolean, true},
        {kSettingFlashlightMorseTransmissionLoop, T::Boolean, false},
    };
}

}  // namespace

// Accepts a format only if it has exactly one %d, with %% allowed as an escape, so it can be given
// a single int. Examples: "Timer %d" and "100%% %d" pass; "Timer", "%d of %d", "%s" and a trailing
// "%" all give the fallback.
std::string safeSlotFormat(const std::string& format, const char* fallback) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // An escaped percent sign is skipped as a pair, so its second character is not taken as a
        // conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') { ++i; continue; }
        if (i + 1 < format.size() && format[i + 1] == 'd') { ++conversions; ++i; continue; }
        return fallback;
    }
    return conversions == 1 ? format : fallback;
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every ".wav" replaced by ".mp3", only when the name ends with ".wav".
bool migrateSoundName(Value& dict, const char* key) {
    // A missing or non-text value is left alone and reported as unchanged.
    const Value& v = dict[key];
    if (!v.isString()) return false;
    std::string name = v.stringValue();
    // Only names ending in ".wav" change, and then every occurrence does: "a.wav.wav" becomes
    // "a.mp3.mp3", while "a.wav.bak" is kept.
    if (!endsWith(name, ".wav")) return false;
    // The replacement is as long as ".wav", so the search resumes four characters on without
    // rescanning what was written.
    for (size_t at = name.find(".wav"); at != std::string::npos; at = name.find(".wav", at + 4))
        name.replace(at, 4, ".mp3");
    dict.set(key, name);
    return true;
}

// The value converted to `type`, or null when it is of another kind.
Value coerce(const Value& v, SettingType type) {
    switch (type) {
    case T::Boolean:
        if (v.isBool()) return v;
        if (v.isInteger() || v.isReal()) return Value(v.boolValue());
        return Value();
    case T::Integer:
    case T::Long:
        if (v.isInteger()) return v;
        if (v.isBool() || v.isReal()) return Value(v.longLongValue());
        return Value();
    case T::Float:
        if (v.isReal()) return v;
        if (v.isInteger() || v.isBool()) return Value(v.floatValue());
        return Value();
    case T::String:
        return v.isString() ? v : Value();
    }
    return Value();
}

// Only the default's kind matters, and Long defaults behave as Integer because coerce treats both
// alike.
SettingType typeOf(const Value& v) {
    if (v.isBool()) return T::Boolean;
    if (v.isInteger()) return T::Integer;
    if (v.isReal()) return T::Float;
    return T::String;
}

// Only keys present in the defaults are checked; extra keys stay as they are. A missing,
// non-finite or unconvertible value takes the default and its key is returned, whereas a value
// that converts is rewritten without being reported.
std::vector<std::string> repairAgainst(Value& dict, const Value& defaults) {
    std::vector<std::string> replaced;
    for (const auto& [key, def] : defaults.dictionaryValue()) {
        const Value& have = dict[key];
        // NaN or an infinity is no setting: cast to an integer it would land on an extreme.
        const bool notFinite = have.isReal() && !std::isfinite(have.doubleValue());
        Value fixed = have.isNull() || notFinite ? Value() : coerce(have, typeOf(def));
        if (fixed.isNull()) {
            dict.set(key, def);
            replaced.push_back(key);
        } else if (fixed.type() != have.type() || fixed != have) {
            dict.set(key, fixed);
        }
    }
    return replaced;
}

}  // namespace

int getDefaultLastTool() { return 13; }

const std::vector<SettingDefault>& settingsDefaults() {
    // A function-local static, so the table is built on the first call and shared after that.
    static const std::vector<SettingDefault> table = buildDefaults();
    return table;
}

Value makeDefaultSettings() {
    Value d = Value::dictionary();
    for (const SettingDefault& s : settingsDefaults()) d.set(s.key, s.value);
    return d;
}

// Slot indexes start at 0: slot 0 gets "Timer 1", "Timer alarm 1.mp3" and default duration 0, so
// each slot's default duration is its own index.
Value makeDefaultTimerSlot(int slot) {
    Value d = Value::dictionary();
    // A translated format with any other conversions falls back to "Timer %d", so the slot number
    // is never read as some other argument.
    d.set(kSettingTimerName, stringWithFormat(safeSlotFormat(LocalizedString("Timer %d"), "Timer %d").c_str(), slot + 1));
    d.set(kSettingTimerRepeat, false);
    d.set(kSettingTimerAlarmSound, stringWithFormat("Timer alarm %d.mp3", slot + 1));
    d.set(kSettingTimerAlarmSoundRepeat, true);
    d.set(kSettingTimerMessage, LocalizedString("Timer done!"));
    d.set(kSettingTimerDefaultDuration, slot);
    return d;
}

std::vector<std::string> migrateSettings(Value& settings) {
    std::vector<std::string> changed;
    // Only a missing barometer unit is filled here, with 1; values of the wrong kind are left for
    // repairSettings.
    if (settings[kSettingBarometerUnit].isNull()) {
        settings.set(kSettingBarometerUnit, 1);
        changed.push_back(kSettingBarometerUnit);
    }
    for (const char* key : {kSettingSeismometerAlarmSound, kSettingMetronomeSoundFirstBeat, kSettingMetronomeSoundMainBeat,
                            kSettingMetronomeSoundSubBeat, kSettingTeslameterAlertSound}) {
        if (migrateSoundName(settings, key)) changed.push_back(key);
    }
    return changed;
}

bool migrateTimerSlot(Value& slot) { return migrateSoundName(slot, kSettingTimerAlarmSound); }

std::vector<std::string> repairSettings(Value& settings) {
    // The values as the file holds them: the log names these, not the copies converted to each
    // key's type below (4294967297 made a float, 1e300 made an integer, are other numbers).
    const Value asStored = settings;
    std::vector<std::string> repaired = repairAgainst(settings, makeDefaultSettings());
    for (const StoredRangeOf& r : storedRanges()) {
        const Value& v = settings[r.key];
        // Range checks see the value after repairAgainst has converted it to the key's type.
        if (!v.isInteger() && !v.isReal()) continue;  // missing keys and texts are not numbers in a range
        const StoredNumber n = readStoredNumber(settings, r.key, r.lo, r.hi);
        if (!n.adjusted) continue;
        // Example: a barometer unit stored as 9 clamps to 6 and is logged as outside 0 to 6, and a
        // fractional value in an integer key is written back whole. Range corrections are logged
        // but not added to the returned keys.
        const double whole = v.isInteger() ? std::trunc(n.value) : n.value;
        Log::printf("Settings file: the stored %s %s %s; using %s", r.key, storedValueText(asStored[r.key]).c_str(), n.problem.c_str(),
                    Value(whole).stringValue().c_str());
        // The value is written back in the kind it already has, integer or float.
        settings.set(r.key, v.isInteger() ? Value(static_cast<long long>(whole)) : Value(static_cast<float>(whole)));
    }
    // A sound name leads into its bundle folder and never out of it.
    for (const StoredSoundKey& k : storedSoundKeys()) {
        const std::string have = settings[k.key].stringValue();
        const std::string safe = storedSoundName(settings, k.key);
        if (safe == have) continue;
        settings.set(k.key, safe);
        // A key that repairAgainst already reported is not listed twice.
        if (std::find(repaired.begin(), repaired.end(), k.key) == repaired.end()) repaired.push_back(k.key);
    }
    return repaired;
}

// Repairs a timer slot against the defaults of that same index, then checks its duration preset
// and its alarm file. Keys come back in the order they were fixed.
std::vector<std::string> repairTimerSlot(Value& slot, int slotIndex) {
    const Value asStored = slot;  // what the log names, before the conversion to each key's type
    std::vector<std::string> repaired = repairAgainst(slot, makeDefaultTimerSlot(slotIndex));
    const Value defaults = makeDefaultTimerSlot(slotIndex);
    // The default duration indexes the seventeen presets.
    const StoredNumber duration = readStoredInteger(slot, kSettingTimerDefaultDuration, 0, TimerPresets::kCount - 1);
    // An out-of-range duration takes the slot's default index rather than the clamped value.
    if (duration.adjusted) {
        Log::printf("Timer slot %d: default duration %s is no preset; using the slot's default", slotIndex + 1,
                    storedValueText(asStored[kSettingTimerDefaultDuration]).c_str());
        slot.set(kSettingTimerDefaultDuration, defaults[kSettingTimerDefaultDuration]);
        repaired.push_back(kSettingTimerDefaultDuration);
    }
    // The alarm names a file of the bundle's "timer_alarm" folder and never leaves it.
    const std::string sound = slot[kSettingTimerAlarmSound].stringValue();
    // An unusable name falls back to the slot's default alarm, and the slot number labels any log
    // line.
    const std::string safe = safeSoundName(sound, kTimerAlarmFolder, defaults[kSettingTimerAlarmSound].stringValue(),
                                           stringWithFormat("Timer slot %d alarm", slotIndex + 1));
    if (safe != sound) {
        slot.set(kSettingTimerAlarmSound, safe);
        repaired.push_back(kSettingTimerAlarmSound);
    }
    return repaired;
}

namespace {
// A missing file gives null quietly, while a file that fails to parse or is not a dictionary gives
// null with a log line. When keepUnreadable is set, that file is also moved aside and the new name
// is logged if the move works.
Value readDictionary(const std::string& path, const std::string& what, size_t maxBytes, bool keepUnreadable) {
    if (!Files::exists(path)) return Value();
    std::optional<Value> v = PropertyList::read(path, maxBytes);
    if (!v || !v->isDictionary()) {
        Log::printf("Unreadable %s %s: using the defaults", what.c_str(), path.c_str());
        if (keepUnreadable) {
            const std::string aside = Files::setAside(path);
            if (!aside.empty()) Log::printf("The unreadable %s is kept as %s", what.c_str(), aside.c_str());
        }
        return Value();
    }
    return *v;
}
}  // namespace

Value readSettingsDictionary(const std::string& path, const std::string& what) {
    return readDictionary(path, what, PropertyList::kDefaultMaxFileBytes, false);
}

Value readUserSettingsFile(const std::string& path, const std::string& what, size_t maxBytes) {
    return readDictionary(path, what, maxBytes, true);
}

// A linear search of the table; an unknown key gives null.
Value settingDefault(const std::string& key) {
    for (const SettingDefault& s : settingsDefaults())
        if (key == s.key) return s.value;
    return Value();
}

// Short text for log lines: numbers and booleans as written, text quoted, and other kinds named
// only by kind.
std::string storedValueText(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null: return "nothing";
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real: return v.stringValue();
    case Value::Type::String: return Log::quoted(v.stringValue());
    case Value::Type::Data: return "data";
    case Value::Type::Date: return "a date";
    case Value::Type::Array: return "a list";
    case Value::Type::Dictionary: return "a dictionary";
    }
    return "nothing";
}

// Bounds are inclusive. The last three entries are rates, so readStoredNumber also rejects values
// at or below 0 for them.
const std::vector<StoredRangeOf>& storedRanges() {
    static const std::vector<StoredRangeOf> table = {
        // Choices: the row of the key's picker.
        {kSettingProtractorDegreeSnap, 0, 2, false},
        {kSettingProtractorRadianSnap, 0, 2, false},
        {kSettingProtractorGradianSnap, 0, 2, false},
        {kSettingProtractorRevolutionSnap, 0, 2, false},
        {kSettingRulerPrimaryUnit, 0, 3, false},
        {kSettingRulerSecondaryUnit, 0, 3, false},
        {kSettingRulerUnitToSnap, 0, 3, false},
        {kSettingRulerCentimeterSnap, 0, 2, false},
        {kSettingRulerInchSnap, 0, 2, false},
        {kSettingRulerPixelSnap, 0, 2, false},
        {kSettingRulerPicaSnap, 0, 2, false},
        {kSettingSurfaceLevelUnit, 0, 3, false},
        {kSettingSurfaceLevelSkin, 0, 1, false},
        {kSettingSpiritLevelUnit, 0, 3, false},
        {kSettingSpiritLevelSkin, 0, 1, false},
        {kSettingPlumbBobUnit, 0, 3, false},
        {kSettingSeismometerScaleType, 0, 1, false},
        {kSettingSeismometerAlarmLevel, 0, 2, false},
        {kSettingMetronomeFlashType, 0, 1, false},
        {kSettingTeslameterUnit, 0, 1, false},
        {kSettingCompassHeadingType, 0, 1, false},
        {kSettingAltimeterMeasurementSystem, 0, 1, false},
        {kSettingBarometerUnit, 0, 6, false},
        {kSettingDecibelCameraFlashMode, 0, 2, false},
        {kSettingDecibelCameraType, 0, 1, false},
        // Rates.
        {kSettingMetronomeBPM, MetronomeSettings::kMinBPM, MetronomeSettings::kMaxBPM, true},
        {kSettingFlashlightMorseTransmissionSpeed, MorseCode::kMinimumWPM, MorseCode::kMaximumWPM, true},
        {kSettingSeismometerFrequency, SeismometerSettingsView::kMinimumFrequency, SeismometerSettingsView::kMaximumFrequency, true},
    };
    return table;
}

// The pointer is into the static table, so it stays valid; null means the key has no range.
const StoredRangeOf* storedRange(const std::string& key) {
    for (const StoredRangeOf& r : storedRanges())
        if (key == r.key) return &r;
    return nullptr;
}

bool isStoredRate(const std::string& key) {
    const StoredRangeOf* r = storedRange(key);
    return r && r->rate;
}

// Booleans count as numbers, while missing values and text read as NaN and take the default
// clamped into range, or lo when there is no default. Example: a barometer unit stored as "x"
// gives 1 with "is not a number", and a seismometer frequency of 0 gives the default 30 clamped to
// the frequency limits.
StoredNumber readStoredNumber(const Value& settings, const char* key, double lo, double hi) {
    const Value& v = settings[key];
    StoredNumber r;
    r.stored = storedValueText(v);
    const bool number = v.isReal() || v.isInteger() || v.isBool();
    const double d = number ? v.doubleValue() : NAN;
    if (!std::isfinite(d) || (d <= 0 && isStoredRate(key))) {
        const Value def = settingDefault(key);
        r.value = def.isNull() ? lo : std::clamp(def.doubleValue(), lo, hi);
        r.adjusted = true;
        r.problem = !std::isfinite(d) ? "is not a number" : "is no rate above 0";
        return r;
    }
    r.value = std::clamp(d, lo, hi);
    // Only clamping marks a value as adjusted, so a value already inside the range, even a
    // fractional one, passes unchanged.
    r.adjusted = r.value != d;
    if (r.adjusted) r.problem = "is outside " + Value(lo).stringValue() + " to " + Value(hi).stringValue();
    return r;
}

StoredNumber readStoredInteger(const Value& settings, const char* key, int lo, int hi) {
    StoredNumber r = readStoredNumber(settings, key, lo, hi);
    // Truncation comes after clamping and is not counted as an adjustment: 2.9 in the range 0 to 6
    // gives 2 with adjusted false.
    r.value = std::trunc(r.value);
    // The out-of-range message is rebuilt from the int bounds; a not-a-number or rate message
    // keeps its wording.
    if (r.adjusted && r.problem.rfind("is outside", 0) == 0)
        r.problem = "is outside " + std::to_string(lo) + " to " + std::to_string(hi);
    return r;
}

double storedNumber(const Value& settings, const char* key, double lo, double hi) {
    return readStoredNumber(settings, key, lo, hi).value;
}

int storedInteger(const Value& settings, const char* key, int lo, int hi) {
    return static_cast<int>(readStoredInteger(settings, key, lo, hi).value);
}

int storedChoice(const Value& settings, const char* key) {
    const StoredRangeOf* r = storedRange(key);
    // A key without a range entry is read as stored, with no clamping and no fallback to the
    // default.
    if (!r) return settings[key].intValue();
    return storedInteger(settings, key, static_cast<int>(r->lo), static_cast<int>(r->hi));
}

std::string storedSoundName(const Value& settings, const char* key) {
    const StoredSoundKey* k = storedSoundKey(key);
    const std::string name = settings[key].stringValue();
    // A key without a sound entry is returned as stored; otherwise an unusable name falls back to
    // the key's default.
    if (!k) return name;
    return safeSoundName(name, k->folder, settingDefault(key).stringValue(), key, k->noSoundAllowed);
}
