/*
 * Lists the settings keys that store a sound name, with each one's bundle folder, and checks a
 * stored name before it is played. A name passes only if it is a plain file name of a regular file
 * inside its folder, or "No sound" where the key allows it. Any other name is logged and replaced
 * by the caller's fallback.
 */
#include "Common/SoundNames.h"

#include <sys/stat.h>

#include "Common/SettingsKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

const std::vector<StoredSoundKey>& storedSoundKeys() {
    // Built once on first call; storedSoundKey returns pointers into this static vector, so they
    // stay valid for the rest of the program.
    static const std::vector<StoredSoundKey> keys = {
        {kSettingMetronomeSoundFirstBeat, "metronome_beat", true},
        {kSettingMetronomeSoundMainBeat, "metronome_beat", true},
        {kSettingMetronomeSoundSubBeat, "metronome_beat", true},
        {kSettingTeslameterAlertSound, "teslameter_alarm", true},
        {kSettingSeismometerAlarmSound, "seismometer/seismometer_alarm", false},
    };
    return keys;
}

const StoredSoundKey* storedSoundKey(const std::string& key) {
    for (const StoredSoundKey& k : storedSoundKeys())
        if (key == k.key) return &k;
    return nullptr;
}

bool isBundleSoundName(const std::string& name, const std::string& folder) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    const std::string& bundle = Paths::bundle();
    if (bundle.empty()) return true;
    // The bundle's own files: a regular file, whatever link the installation put there.
    struct stat st;
    const std::string path = Files::appendingPathComponent(Files::appendingPathComponent(bundle, folder), name);
    // stat follows symbolic links, so a link to a regular file passes. A FIFO, device, directory
    // or missing file fails, the last because stat returns non-zero.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string safeSoundName(const std::string& name, const std::string& folder, const std::string& fallback,
                          const std::string& what, bool noSoundAllowed) {
    // Checked before the bundle test, since "No sound" is not a file in the folder.
    if (noSoundAllowed && name == kNoSoundName) return name;
    if (isBundleSoundName(name, folder)) return name;
    Log::printf("%s: the sound %s is not a file of the bundle's %s folder; \"%s\" is used", what.c_str(), Log::quoted(name).c_str(),
                folder.c_str(), fallback.c_str());
    return fallback;
}
