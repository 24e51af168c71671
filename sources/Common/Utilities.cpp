/*
 * Collects app-wide helpers: file paths and saving for the settings and timer slots, layout
 * measurements, language and location checks, numeric rounding, version text and label sizing.
 * Saves write property lists to the documents folder and pass every outcome, success or failure,
 * to SaveFailures; saveSettingsAndTimerCells then ends with SaveFailures::retry. Text is measured
 * line by line, which lets sizeLabel shrink a label's font until its text fits.
 */
#include "Common/Utilities.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SaveFailures.h"
#include "platform/devices/Device.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
// In the registry of the program's own files: a start removes what a killed save of them left.
const OwnFiles::File kSettingsFile("Documents", std::string(kSettingsFileName) + "." + kSettingsFileExtension);
const OwnFiles::File kTimerCellFile("Documents", std::string(kTimerCellFilePrefix) + "#." + kTimerCellFileExtension);
}  // namespace

std::string settingsFilePath() {
    return stringWithFormat("%s/%s.%s", Paths::documents().c_str(), kSettingsFileName, kSettingsFileExtension);
}

// Slots are zero-based but file names count from one: slot 0 becomes the prefix followed by 1.
std::string timerCellFilePath(int slot) {
    return stringWithFormat("%s/%s%d.%s", Paths::documents().c_str(), kTimerCellFilePrefix, slot + 1,
                            kTimerCellFileExtension);
}

bool saveSettings() {
    // With no settings loaded there is nothing to write, and that counts as success.
    if (gSettings.isNull()) return true;
    const std::string path = settingsFilePath();
    const bool saved = PropertyList::write(path, gSettings);
    // errno is read straight after the write, before logging can change it.
    const int err = errno;
    if (!saved) TR_LOG("Could not save the settings to %s", path.c_str());
    SaveFailures::report(path, SaveFailures::kSettingsTitle, saved, err);
    return saved;
}

bool saveSettingsAndTimerCells() {
    bool ok = saveSettings();
    // Writes at most kMaxTimerSlots slots, even if gTimerCount is larger.
    const int count = gTimerCount < kMaxTimerSlots ? gTimerCount : kMaxTimerSlots;
    for (int i = 0; i < count; ++i) {
        // An unused slot has nothing to write (a null has no property-list form).
        if (gTimerSettings[i].isNull()) continue;
        const std::string path = timerCellFilePath(i);
        const bool saved = PropertyList::write(path, gTimerSettings[i]);
        const int err = errno;
        if (!saved) {
            TR_LOG("Could not save timer slot %d to %s", i + 1, path.c_str());
            // A failed slot marks the result as failed, but the remaining slots are still written.
            ok = false;
        }
        SaveFailures::report(path, SaveFailures::kTimersTitle, saved, err);
    }
    // Every save point comes here: what other writers could not write goes in now too.
    SaveFailures::retry();
    return ok;
}

int timerCellsPerRow() {
    const double screenHeight = Screen::main().bounds().height();
    const int margin = dimenInt("GENERAL_BUTTON_VMARGIN");
    const ImagePtr button = loadImageWithName("button_info.png");
    const ImagePtr base = loadImageWithName("tile_base.png");
    const ImagePtr cell = loadImageWithName("timer_cell_background_ninepatch.png");
    const double buttonHeight = button ? button->size().height : 0;
    const NinePatchSizes insets = getNinePatchContentSizes(base);
    const double cellHeight = cell ? cell->size().height : 0;
    if (!(cellHeight > 0)) {
        TR_LOG("timerCellsPerRow: no timer cell image; one slot");
        return 1;
    }
    const double top = std::trunc(insets[kNinePatchTop]), bottom = std::trunc(insets[kNinePatchBottom]);
    // With screen 568, button 44, margin 10, insets 8 and 8 and cell 100: floor((568 - 64 - 16) /
    // 100) = 4 rows.
    const double rows = std::floor((screenHeight - (buttonHeight + 2 * margin) - top - bottom) / cellHeight);
    // NaN or fewer than one row still gives one slot.
    if (!(rows >= 1)) return 1;
    if (rows > kMaxTimerSlots) return kMaxTimerSlots;
    return static_cast<int>(rows);
}

bool shouldUseEnglish() {
    const std::vector<std::string>& languages = Device::current().preferredLanguages();
    if (languages.empty()) return true;
    const std::vector<std::string> entries = Files::listRecursive(Paths::bundle());
    for (std::string code : languages) {
        const size_t dash = code.rfind('-');
        // Drops the part after the last dash: "pt-BR" becomes "pt", and "zh-Hans-CN" becomes
        // "zh-Hans".
        if (dash != std::string::npos) code = code.substr(0, dash);
        if (code.rfind("en", 0) == 0) return true;
        for (const std::string& entry : entries) {
            if (Files::pathExtension(entry) != "lproj") continue;
            // The entry minus ".lproj" (six characters) must equal the code. The first preferred
            // language that is English or has a matching folder decides; languages with neither
            // are skipped.
            if (entry.substr(0, entry.size() - 6) == code) return false;
        }
    }
    return true;
}

bool listFilesWithExtension(const std::optional<std::string>& extension, std::vector<std::string>& files,
                            const std::string& directory) {
    // With no extension this returns false and leaves files as it was.
    if (!extension) return false;
    files.clear();
    for (const std::string& entry : Files::listRecursive(directory)) {
        // Entries with the extension that are directories are skipped.
        if (Files::pathExtension(entry) == *extension && !Files::isDirectory(Files::appendingPathComponent(directory, entry)))
            files.push_back(entry);
    }
    return true;
}

void updateLocationServicesAvailability() {
    gLocationServicesUsable = true;
    const int status = LocationServices::authorizationStatus();
    // Location is usable only with heading available, services enabled and always or when-in-use
    // authorisation.
    if (!(LocationServices::headingAvailable() && LocationServices::locationServicesEnabled() &&
          (status == LocationAuthorizationAlways || status == LocationAuthorizationWhenInUse)))
        gLocationServicesUsable = false;
}

// signbit makes -0.0 give -1 and +0.0 give 1.
int signOf(float x) { return std::signbit(x) ? -1 : 1; }

float roundAwayToMultipleOf3(float x) {
    const double d = x;
    if (d > 0) return static_cast<float>(std::ceil(d / 3.0) * 3.0);
    if (d < 0) return static_cast<float>(std::floor(d / 3.0) * 3.0);
    // Zero gives 3, and so does NaN, since both tests fail for it. 4 gives 6, -4 gives -6, and 6
    // stays 6.
    return 3.0f;
}

std::string appVersionString() {
    std::string shortVersion, build;
    const std::string path = Paths::bundleResource("Info.plist");
    // A missing Info.plist leaves both parts empty.
    if (!path.empty()) {
        if (std::optional<Value> info = PropertyList::read(path)) {
            shortVersion = (*info)["CFBundleShortVersionString"].stringValue();
            build = (*info)["CFBundleVersion"].stringValue();
        }
    } else {
        TR_LOG("appVersionString: the bundle has no Info.plist");
    }
    return stringWithFormat("%s (%s)", shortVersion.c_str(), build.c_str());
}

void openTwitterProfile(const std::string& handle) {
    Application::shared().openURL("https://mobile.twitter.com/" + handle);
}

void resetAccelerationSample(AccelerationSample& sample) { sample = AccelerationSample{}; }

Size Utilities::textBoundingSizeWithFont(const std::string& text, const Font& font) {
    double width = 0, height = 0;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        // Splits on newlines: width is the widest line and height the sum of the lines, so a
        // trailing newline adds one empty line.
        const Size line = font.measure(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        // An empty line still takes a line's height.
        width = std::max(width, line.width);
        height += line.height > 0 ? line.height : std::ceil(font.lineHeight());
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return Size(width, height);
}

void Utilities::sizeLabel(Label& label, const Rect& rect, bool resizeLabel) {
    // The point size is truncated to a whole number, and the first pass applies it.
    int n = static_cast<int>(label.font().pointSize());
    while (true) {
        label.setFont(label.font().withSize(n));
        const Size measured = textBoundingSizeWithFont(label.text(), label.font());
        // Only the width is checked; the height may still exceed rect.
        if (rect.width() >= measured.width) {
            if (resizeLabel) label.setFrame(Rect(label.frame().origin, measured));
            return;
        }
        --n;
        // Gives up after trying size 6 and leaves the font there without resizing. Starting from
        // 12 with text that fits at 9, it tries 12, 11, 10 and 9.
        if (!(n > 5)) return;
    }
}
