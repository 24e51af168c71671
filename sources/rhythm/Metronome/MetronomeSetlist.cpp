/*
 * Keeps the setlist as a vector of property-list Values that mirrors the file. Each preset is one
 * dash-joined string, parsed by position only when read. load() fills the list from the file, or
 * from the defaults, which it then writes. append and remove change the vector, write the whole
 * array, and undo the change in memory when the write fails, so the list never shows what the file
 * lacks. A process-wide shared pointer holds the list the panels use.
 */
#include "rhythm/Metronome/MetronomeSetlist.h"

#include <cerrno>
#include <cstdio>

#include "Common/SaveFailures.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace {

// The list the panels reach through presetList(). Set by the metronome view and cleared in its
// destructor.
std::shared_ptr<MetronomeSetlist> gPresetList;

// A whole decimal number (no sign, no blanks), or none.
std::optional<int> wholeNumber(const std::string& s) {
    // Six digits at most keeps the value within 999999, so the accumulation cannot overflow an
    // int. An empty field, such as the tempo of "Song 1--3-4-1", gives none.
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Every dash starts a new field, and empty fields are kept. "a--b" gives "a", "" and "b"; an empty
// string gives one empty field.
std::vector<std::string> splitDash(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find('-', start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "é" is two bytes but counts
// as 1.
size_t utf8Length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A field that is not a whole number reads as 0. Callers check loadable before trusting these
// values.
int MetronomePreset::tempoValue() const { return wholeNumber(tempo).value_or(0); }
int MetronomePreset::meterValue() const { return wholeNumber(meter).value_or(0); }
int MetronomePreset::subBeatValue() const { return wholeNumber(subBeat).value_or(0); }
int MetronomePreset::subdivisionValue() const { return wholeNumber(subdivision).value_or(0); }

namespace {
// In the registry of the program's own files.
const OwnFiles::File kSetlistFile("Documents", std::string(MetronomeSetlist::kFileName) + "." + MetronomeSetlist::kFileExtension);
}  // namespace

// Built from the same name and extension as the registered kSetlistFile, so both refer to one
// file.
std::string MetronomeSetlist::filePath() {
    return Files::appendingPathComponent(Paths::documents(), std::string(kFileName) + "." + kFileExtension);
}

std::vector<std::string> MetronomeSetlist::defaultPresets() {
    return {"Song 1-60-3-4-1", "Song 2-120-6-8-2", "Song 3-90-1-2-3"};
}

// A file that is an array is taken whole, non-string entries included; they are only counted and
// logged. A missing file skips the set-aside and goes straight to the defaults. The defaults are
// returned in memory whether or not save() manages to write them.
std::shared_ptr<MetronomeSetlist> MetronomeSetlist::load() {
    auto list = std::make_shared<MetronomeSetlist>();
    const std::string path = filePath();
    if (Files::exists(path)) {
        std::optional<Value> v = PropertyList::read(path, kMaxFileBytes);
        if (v && v->type() == Value::Type::Array) {
            list->mEntries = v->arrayValue();
            size_t odd = 0;
            for (const Value& e : list->mEntries)
                if (!e.isString()) ++odd;
            if (odd) TR_LOG("Metronome: the setlist holds %zu entries that are not presets; they cannot be loaded", odd);
            return list;
        }
        // Keep what the user had, for recovery by hand, before the defaults replace it.
        const std::string aside = Files::setAside(path);
        if (aside.empty())
            TR_LOG("Metronome: the setlist %s cannot be read as a list, nor set aside; the defaults replace it", path.c_str());
        else
            TR_LOG("Metronome: the setlist %s cannot be read as a list; kept as %s and replaced by the defaults",
                   path.c_str(), aside.c_str());
    }
    // Reached when there is no file, or when it could not be read as an array.
    for (const std::string& p : defaultPresets()) list->mEntries.emplace_back(p);
    list->save();
    return list;
}

const Value& MetronomeSetlist::entry(size_t i) const {
    // An index past the end gives this shared null Value rather than failing, so text() and
    // preset() return empty results for it.
    static const Value kNull;
    return i < mEntries.size() ? mEntries[i] : kNull;
}

std::string MetronomeSetlist::text(size_t i) const {
    const Value& e = entry(i);
    return e.isString() ? e.stringValue() : std::string();
}

// Fields are taken by position. "Song 2-120-6-8-2" gives name "Song 2", tempo "120", meter "6",
// sub-beat "8", subdivision "2", and is loadable. "A-B-120-6-8-2" has six fields, is not loadable,
// and its fields are shifted by one.
MetronomePreset MetronomeSetlist::parse(const std::string& text) {
    MetronomePreset p;
    const std::vector<std::string> f = splitDash(text);
    p.name = f.size() > 0 ? f[0] : "";
    p.tempo = f.size() > 1 ? f[1] : "";
    p.meter = f.size() > 2 ? f[2] : "";
    p.subBeat = f.size() > 3 ? f[3] : "";
    p.subdivision = f.size() > 4 ? f[4] : "";
    // Only exactly five fields can be loadable: more means a dash in the name, fewer means a field
    // is missing.
    if (f.size() == 5) {
        const auto t = wholeNumber(p.tempo), m = wholeNumber(p.meter), b = wholeNumber(p.subBeat),
                   s = wholeNumber(p.subdivision);
        p.loadable = t && *t >= 40 && *t <= 208 && m && *m >= 1 && *m <= 13 && b && (*b == 2 || *b == 4 || *b == 8) && s &&
                     *s >= 1 && *s <= 4;
    }
    return p;
}

MetronomePreset MetronomeSetlist::preset(size_t i) const {
    const Value& e = entry(i);
    if (!e.isString()) return MetronomePreset{};
    return parse(e.stringValue());
}

// Parses every entry on each call, so the cost grows with the list; non-loadable entries never
// match.
int MetronomeSetlist::indexMatching(int tempo, int meter, int subBeat, int subdivision) const {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const MetronomePreset p = preset(i);
        if (p.loadable && p.tempoValue() == tempo && p.meterValue() == meter && p.subBeatValue() == subBeat &&
            p.subdivisionValue() == subdivision)
            return static_cast<int>(i);
    }
    return -1;
}

// Each ASCII '-' becomes the three-byte en dash, so a typed name can never add fields.
// "Rock-n-Roll" is stored as one field.
std::string MetronomeSetlist::cleanName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '-') out += "\xE2\x80\x93";   // en dash
        else out += c;
    }
    return out;
}

// Meter, sub-beat and subdivision are stored as given, without checks; only the name is cleaned.
bool MetronomeSetlist::append(const std::string& name, int tempo, const std::string& meter, const std::string& subBeat,
                              const std::string& subdivision) {
    mEntries.emplace_back(cleanName(name) + "-" + std::to_string(tempo) + "-" + meter + "-" + subBeat + "-" + subdivision);
    if (save()) return true;
    // The list shows what the file holds: a preset that was not written is not listed.
    mEntries.pop_back();
    return false;
}

bool MetronomeSetlist::remove(size_t i) {
    if (i >= mEntries.size()) return false;
    // A copy of the entry is kept, so it can be reinserted at the same index if the write fails.
    const Value removed = mEntries[i];
    mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
    if (save()) return true;
    mEntries.insert(mEntries.begin() + std::ptrdiff_t(i), removed);
    return false;
}

bool MetronomeSetlist::save() const {
    const std::string path = filePath();
    // Creates the documents folder if it is missing, since the write would fail without it.
    Files::makeDirectories(Paths::documents());
    if (!PropertyList::write(path, Value(mEntries))) {
        // errno is read right after the failed write, before logging can change it. The field is
        // mutable so that the const save() can record it.
        mSaveError = errno;
        TR_LOG("Metronome: could not write the setlist to %s", path.c_str());
        return false;
    }
    return true;
}

std::string MetronomeSetlist::saveFailureReason() const { return SaveFailures::reason(mSaveError); }

std::shared_ptr<MetronomeSetlist> MetronomeSetlist::presetList() { return gPresetList; }
void MetronomeSetlist::setPresetList(std::shared_ptr<MetronomeSetlist> list) { gPresetList = std::move(list); }
