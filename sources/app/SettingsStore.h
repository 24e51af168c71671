#pragma once
// The settings store's contents: the default of every key with its type, the defaults of a
// timer slot, the migration of a file from an earlier version, and reading the files
// defensively. The application delegate's initGlobalInfo puts these together; the files are
// written by saveSettingsAndTimerCells.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// The stored type of a settings key ("float" is single precision, widened when written;
// "long" is stored as an integer).
enum class SettingType { Boolean, Integer, Long, Float, String };

struct SettingDefault {
    const char* key;
    SettingType type;
    Value value;
};

// The default remembered instrument (the barometer).
int getDefaultLastTool();

// Every key of a settings store created afresh, in the order of the tables.
const std::vector<SettingDefault>& settingsDefaults();
// A dictionary of all the defaults.
Value makeDefaultSettings();
// The defaults of timer slot `slot` (counted from 0).
Value makeDefaultTimerSlot(int slot);

// `format` when it holds exactly one "%d" and no other conversion, else `fallback`: a damaged
// translation cannot make the formatting read what is not there.
std::string safeSlotFormat(const std::string& format, const char* fallback);

// The migration of a file written by an earlier version: a missing barometer unit becomes 1,
// ".wav" sound names become ".mp3". Returns the keys it changed.
std::vector<std::string> migrateSettings(Value& settings);
// The same for one timer slot's alarm sound.
bool migrateTimerSlot(Value& slot);

// Puts the default in place of every known key that is missing or holds a value of another
// kind (a string for a number, a number for a string, ...) or a number that is not finite,
// converting numbers to the key's own type, and in place of a sound name that is not a file of
// its bundle folder. Other keys are kept as they are. Returns the keys it replaced. A number of
// a key with a range (storedRanges) is then read into it as storedNumber reads it (limited, a
// rate at or below zero the default), logged, so every reader of the key reads the same.
std::vector<std::string> repairSettings(Value& settings);
// The same for a timer slot, against the defaults of `slot`.
std::vector<std::string> repairTimerSlot(Value& slot, int slotIndex);

// Reads a property-list file whose root must be a dictionary; null (with a log line naming
// what) when it is missing, unreadable or holds something else.
Value readSettingsDictionary(const std::string& path, const std::string& what);

// The largest settings and timer-slot files read (each far above what the program writes).
inline constexpr size_t kSettingsFileMaxBytes = size_t(1) << 20;
inline constexpr size_t kTimerSlotFileMaxBytes = size_t(64) << 10;
// The user's settings or a timer slot's file, read as readSettingsDictionary reads, up to
// `maxBytes`. A file that is there but unreadable (damaged, too large, a FIFO or a device in its
// place) is kept beside it as "<file>.corrupt" (or ".corrupt.N" beside older ones; Files::setAside),
// so the defaults that are written in its place destroy nothing the user set.
Value readUserSettingsFile(const std::string& path, const std::string& what, size_t maxBytes);

// The default of a settings key (null for a key of no table).
Value settingDefault(const std::string& key);

// A stored number as the instruments read it: a value that is not a finite number (NaN, an
// infinity, missing, a text) reads the key's default; a finite one outside [lo, hi] is limited
// to it. A rate (a speed: isStoredRate) has no value at zero or below: those read the default
// too, whoever reads the key.
double storedNumber(const Value& settings, const char* key, double lo, double hi);
// The same, cut to a whole number as the integer keys are read.
int storedInteger(const Value& settings, const char* key, int lo, int hi);
// A key's choice (the row of its picker) read as storedInteger reads it, in the key's range
// (storedRange); the key's number as it is for a key of no range.
int storedChoice(const Value& settings, const char* key);

// The range of a stored number that has one: the row of a picker's choice, or a rate.
struct StoredRangeOf {
    const char* key;
    double lo, hi;
    bool rate;  // a speed: zero or below reads the default
};
const std::vector<StoredRangeOf>& storedRanges();
const StoredRangeOf* storedRange(const std::string& key);
// True for the keys that hold a rate: the tempo, the Morse speed, the seismometer's frequency.
bool isStoredRate(const std::string& key);

// The same reading with what a warning about it needs, so every warning names the value as
// it is stored (never a copy cut to 32 bits or rounded for printing).
struct StoredNumber {
    double value = 0;       // what the instrument uses (whole for the integer reading)
    bool adjusted = false;  // not the stored number: not a finite number, outside the range, no rate
    std::string stored;     // the stored value, as storedValueText gives it
    std::string problem;    // "is not a number", "is outside 40 to 208", "is no rate above 0"
};
StoredNumber readStoredNumber(const Value& settings, const char* key, double lo, double hi);
StoredNumber readStoredInteger(const Value& settings, const char* key, int lo, int hi);
// A stored value as a log line names it: a number in full as stored (every digit of an
// integer, a real to its last digit), a text in quotes (control characters escaped), "nothing"
// for none, the kind of anything else.
std::string storedValueText(const Value& v);

// The sound a key of storedSoundKeys() names: its value when it is a file of the key's bundle
// folder (or "No sound" where that is a choice), else the key's default, logged.
std::string storedSoundName(const Value& settings, const char* key);
