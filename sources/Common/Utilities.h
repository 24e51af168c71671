#pragma once
// Small helpers shared by several screens: saving the settings store and the timer slots,
// the timer slot count, the English-label choice, file listing, the location flag, numeric
// helpers for the wheels, the version text, the profile hand-off, label fitting.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

class Label;

// File names of the settings store and the timer slots, in the documents folder.
inline constexpr char kSettingsFileName[] = "settings_1.3.0";
inline constexpr char kSettingsFileExtension[] = "dat";
inline constexpr char kTimerCellFilePrefix[] = "timer_cell_";
inline constexpr char kTimerCellFileExtension[] = "dat";

// "<documents>/settings_1.3.0.dat".
std::string settingsFilePath();
// "<documents>/timer_cell_<slot + 1>.dat" for slot 0, 1, ...
std::string timerCellFilePath(int slot);

// Writes gSettings (when it exists) as an XML property list, atomically. A write that fails is
// logged and said on the screen once (SaveFailures); the settings stay in memory and go in
// with the next save. False when it failed.
bool saveSettings();
// saveSettings, then the first gTimerCount slot dictionaries, each as an XML property list,
// atomically, their failures said as the settings' are. False when any write failed.
bool saveSettingsAndTimerCells();

// How many timer rows fit the screen height, 1..kMaxTimerSlots (the storage and the timer
// alarm tracks hold ten).
int timerCellsPerRow();

// True when the user interface is English, or no preferred language has a localisation
// folder ("<code>.lproj") at the top of the bundle.
bool shouldUseEnglish();

// Every path below `directory` (relative to it, subfolders included) whose extension is
// exactly `extension`. False (and `files` untouched) when there is no extension.
bool listFilesWithExtension(const std::optional<std::string>& extension, std::vector<std::string>& files,
                            const std::string& directory);

// Sets gLocationServicesUsable: heading available, location services on and authorised.
void updateLocationServicesAvailability();

// -1 when the sign bit is set (also for -0), else 1.
int signOf(float x);
// Away from zero to a multiple of 3; 0 (and NaN) give 3.
float roundAwayToMultipleOf3(float x);

// "<short version> (<build>)" from the bundle's Info.plist.
std::string appVersionString();

// Opens the handle's profile page on the social network's mobile site.
void openTwitterProfile(const std::string& handle);

// One processed accelerometer sample.
struct AccelerationSample {
    double x = 0, y = 0, z = 0;  // g
    char timestamp[16] = {};     // zero-terminated time mark
    int32_t monitor = 0;         // axis mask: 1 X, 2 Y, 4 Z
};
void resetAccelerationSample(AccelerationSample& sample);

class Utilities {
public:
    // Shrinks the label's font a point at a time (down to 6) until its text fits the
    // rectangle's width; when `resizeLabel`, the label then takes the text's size.
    static void sizeLabel(Label& label, const Rect& rect, bool resizeLabel);
    static void sizeLabel(Label& label, const Rect& rect) { sizeLabel(label, rect, true); }
    // Width of the widest line, sum of the line heights (lines split at "\n").
    static Size textBoundingSizeWithFont(const std::string& text, const Font& font);
};
