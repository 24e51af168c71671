#pragma once
// The metronome's settings as the instrument reads them: every value held to the range the
// screens can show and the engine can divide by, whatever the file holds; the repair that puts
// such values right in the store (logged); the glyphs of meters and subdivisions; the write of
// the settings file.
#include <string>

namespace MetronomeSettings {

inline constexpr int kMinBPM = 40;
inline constexpr int kMaxBPM = 208;
inline constexpr int kMaxMeter = 13;
inline constexpr int kMaxSubdivision = 4;
inline constexpr int kDefaultMeter = 3;
inline constexpr int kDefaultSubBeat = 4;
inline constexpr int kDefaultSubdivision = 1;
inline constexpr char kNoSound[] = "No sound";
inline constexpr char kBeatFolder[] = "metronome_beat";

int bpm();            // 40..208
int meter();          // 1..13, else the default
int subBeat();        // as stored (2, 4 or 8 from the lists)
int subdivision();    // 1..4, else the default
float volume();       // 0..1
bool flashEnabled();
bool flashOnFirstBeat();  // flash type 1

// Clamps the stored tempo into 40..208 and gives an out-of-range meter or subdivision its
// default, each change logged. Returns true when the store changed.
bool repair();

// Writes the whole settings store to its file (atomically). A failure is logged.
void save();
// Stores `value` under `key` and writes the file, only when the store changes.
void setAndSave(const char* key, int value);
void setAndSave(const char* key, float value);

// The subdivision's note glyph in the "MusiSync" font: "q", "n", "T", "y" for 1..4, else "".
std::string subdivisionGlyph(int subdivision);
// The meter in the "Fraction" font: the numerator is the character 48 + meter; the denominator
// "B" for 4, "C" for 8, "A" otherwise, three codes higher for a meter of 10 or more.
std::string meterNumeratorGlyph(int meter);
std::string meterDenominatorGlyph(int subBeat, int meter);

// The bundle path of a beat sound ("metronome_beat/Wood 6.mp3"), "" for "No sound" or nothing.
std::string beatSoundPath(const std::string& name);

}  // namespace MetronomeSettings
