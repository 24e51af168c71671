/*
 * Reads the metronome settings from the global store and holds each to a usable range. Reads fall
 * back or clamp without changing the store. repair() writes the corrected values back, and callers
 * then call save(). The file is written by save(), directly or through setAndSave(), which writes
 * only on a real change. The glyph helpers map numbers to characters of the display fonts.
 */
#include "rhythm/Metronome/MetronomeSettings.h"

#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/SettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace MetronomeSettings {

namespace {
// A value outside lo..hi gives the fallback, not the nearest end; meter 0 reads as 3, not 1.
int intIn(const char* key, int lo, int hi, int fallback) {
    const int v = gSettings[key].intValue();
    return v >= lo && v <= hi ? v : fallback;
}
}  // namespace

// A tempo of NaN, an infinity, zero or below reads the default, not an end of the range.
int bpm() { return storedInteger(gSettings, kSettingMetronomeBPM, kMinBPM, kMaxBPM); }
int meter() { return intIn(kSettingMetronomeMeter, 1, kMaxMeter, kDefaultMeter); }
// Not checked: a stored value other than 2, 4 or 8 reaches the denominator glyph, which draws it
// as the default character.
int subBeat() { return gSettings[kSettingMetronomeSubBeat].intValue(); }
int subdivision() { return intIn(kSettingMetronomeSubdivision, 1, kMaxSubdivision, kDefaultSubdivision); }

float volume() { return static_cast<float>(storedNumber(gSettings, kSettingMetronomeVolume, 0, 1)); }

bool flashEnabled() { return gSettings[kSettingMetronomeFlashEnable].boolValue(); }
bool flashOnFirstBeat() { return gSettings[kSettingMetronomeFlashType].intValue() == 1; }

// Returns false on an empty store, since there is nothing to repair. Sub-beat, volume and flash
// settings are left as they are.
bool repair() {
    if (gSettings.isNull()) return false;
    bool changed = false;
    const StoredNumber t = readStoredInteger(gSettings, kSettingMetronomeBPM, kMinBPM, kMaxBPM);
    if (t.adjusted) {
        TR_LOG("Metronome: the stored tempo %s %s; using %d", t.stored.c_str(), t.problem.c_str(), bpm());
        // Writes bpm(), the clamped reading, so the store and what the screens show agree
        // afterwards.
        gSettings.set(kSettingMetronomeBPM, Value(bpm()));
        changed = true;
    }
    const std::string m = gSettings[kSettingMetronomeMeter].stringValue();
    // meter() returns the stored value when it is in range, so the two differ only for an
    // out-of-range meter. A stored 0 reads as 3 and is rewritten.
    if (gSettings[kSettingMetronomeMeter].intValue() != meter()) {
        TR_LOG("Metronome: the stored meter %s is outside 1 to %d; using %d", Log::quoted(m).c_str(), kMaxMeter, kDefaultMeter);
        // Written as text, not as an integer.
        gSettings.set(kSettingMetronomeMeter, Value(std::to_string(kDefaultMeter)));
        changed = true;
    }
    const std::string s = gSettings[kSettingMetronomeSubdivision].stringValue();
    if (gSettings[kSettingMetronomeSubdivision].intValue() != subdivision()) {
        TR_LOG("Metronome: the stored subdivision %s is outside 1 to %d; using %d", Log::quoted(s).c_str(), kMaxSubdivision,
               kDefaultSubdivision);
        gSettings.set(kSettingMetronomeSubdivision, Value(std::to_string(kDefaultSubdivision)));
        changed = true;
    }
    return changed;
}

void save() { saveSettings(); }

void setAndSave(const char* key, int value) {
    const Value& old = gSettings[key];
    // The write is skipped only when the same value is already stored as an integer. A 120 stored
    // as text or as a real is rewritten, so the stored type is brought to Integer.
    if (old.type() == Value::Type::Integer && old.intValue() == value) return;
    gSettings.set(key, Value(value));
    save();
}

void setAndSave(const char* key, float value) {
    const Value& old = gSettings[key];
    // As with the int overload, but compared as a real. An Integer 1 is still rewritten as Real
    // 1.0.
    if (old.type() == Value::Type::Real && old.floatValue() == value) return;
    gSettings.set(key, Value(value));
    save();
}

std::string subdivisionGlyph(int subdivision) {
    static const char* const kGlyphs[4] = {"q", "n", "T", "y"};
    // The index is subdivision - 1; any value outside 1..4 gives no glyph.
    return subdivision >= 1 && subdivision <= 4 ? kGlyphs[subdivision - 1] : "";
}

std::string meterNumeratorGlyph(int meter) {
    if (meter < 1 || meter > kMaxMeter) return "";
    // 1..9 give the digits '1'..'9'; 10..13 take the four codes after '9'.
    return std::string(1, char(48 + meter));
}

std::string meterDenominatorGlyph(int subBeat, int meter) {
    char c = subBeat == 4 ? 'B' : subBeat == 8 ? 'C' : 'A';
    // With a two-digit numerator the character moves three codes up. Sub-beat 4 with meter 12
    // gives 'E' instead of 'B'.
    if (meter >= 10) c = char(c + 3);
    return std::string(1, c);
}

std::string beatSoundPath(const std::string& name) {
    // Both an empty name and "No sound" mean silence, so the engine gets no path to play.
    if (name.empty() || name == kNoSound) return "";
    return std::string(kBeatFolder) + "/" + name;
}

}  // namespace MetronomeSettings
