#pragma once
// The metronome's setlist: named presets of tempo, meter and subdivision, one string each
// ("Song 2-120-6-8-2": name, tempo, meter, sub-beat, subdivision, joined with "-"), kept as one
// property-list array in the documents folder ("metro_dat_2.3.0.plist").
//
// A missing file gets the three default presets. A file that cannot be read as an array
// (truncated, corrupt, another root, too large, not a regular file) is logged and set aside as
// "metro_dat_2.3.0.plist.corrupt" (".corrupt.N" beside older ones) before the defaults are
// written, so the user's presets are not lost. An entry that is not a string stays in the file as an empty row that cannot be loaded,
// until it is deleted.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

struct MetronomePreset {
    std::string name;
    std::string tempo, meter, subBeat, subdivision;   // the fields as stored
    // Exactly five fields, each of the four numbers a whole decimal number in its range:
    // tempo 40..208, meter 1..13, sub-beat 2, 4 or 8, subdivision 1..4.
    bool loadable = false;
    int tempoValue() const;
    int meterValue() const;
    int subBeatValue() const;
    int subdivisionValue() const;
};

class MetronomeSetlist {
public:
    static constexpr const char* kFileName = "metro_dat_2.3.0";
    static constexpr const char* kFileExtension = "plist";
    // The longest name the save panel takes, in characters.
    static constexpr int kMaxNameLength = 31;
    // The largest setlist file read (tens of thousands of presets); a larger one, or anything but
    // a regular file in its place, is unreadable.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;

    // "<documents>/metro_dat_2.3.0.plist".
    static std::string filePath();
    static std::vector<std::string> defaultPresets();

    // Reads the file, or makes and writes the defaults (see above).
    static std::shared_ptr<MetronomeSetlist> load();

    size_t count() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    // The entry as stored (a string, or whatever else the file held).
    const Value& entry(size_t i) const;
    // The entry's text ("" for an entry that is not a string).
    std::string text(size_t i) const;
    // The fields by position (a name with dashes shifts them); loadable only when well formed.
    MetronomePreset preset(size_t i) const;
    static MetronomePreset parse(const std::string& text);

    // The index of the first loadable preset equal to the settings' tempo, meter, sub-beat and
    // subdivision; -1 when none.
    int indexMatching(int tempo, int meter, int subBeat, int subdivision) const;

    // Appends "<name>-<tempo>-<meter>-<subBeat>-<subdivision>" and writes the file. A dash in
    // the name would split it into more fields: it is stored as an en dash. When the file cannot
    // be written (a read-only or full home) the list stays as the file has it and false is
    // returned: the caller tells the user.
    bool append(const std::string& name, int tempo, const std::string& meter, const std::string& subBeat,
                const std::string& subdivision);
    // Removes entry i (when it exists) and writes the file; as append, nothing changes and false
    // is returned when the file cannot be written.
    bool remove(size_t i);
    bool save() const;
    // Why the last save failed, for a person ("No space left on device.").
    std::string saveFailureReason() const;

    // A name as the save panel keeps it: dashes replaced by en dashes.
    static std::string cleanName(const std::string& name);

    // The process-wide list: made by the metronome view, released with it.
    static std::shared_ptr<MetronomeSetlist> presetList();
    static void setPresetList(std::shared_ptr<MetronomeSetlist> list);

private:
    std::vector<Value> mEntries;
    mutable int mSaveError = 0;
};

// Characters (code points) of a UTF-8 text.
size_t utf8Length(const std::string& text);
