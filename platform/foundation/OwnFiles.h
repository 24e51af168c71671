#pragma once
// The files the program writes in the folders of its home, in one registry. Each writer declares
// what it writes with an OwnFiles::File at namespace scope, built from the constant it names its
// file by, and the start-up sweep (Paths::setHome) removes only what those writes leave when a
// program is killed part-way: a named temporary ".NAME.tmp-XXXXXX" of a file written whole, an
// archive's "NAME.part", a temporary of a name of its own (a photo's ".saving-XXXXXX"). Anything
// else is the user's, however much its name looks alike ("holiday.zip.part", ".notes.tmp-abcdef").
#include <string>
#include <vector>

namespace OwnFiles {

// The home's photo folder. A photo library outside the home is swept by its entries.
inline constexpr char kPhotoFolder[] = "Pictures/Tallyrig";

enum class Kind {
    Whole,      // written whole (Files::AtomicFile): a kill leaves ".NAME.tmp-XXXXXX"
    Archive,    // zipped into "NAME.part", renamed when whole: a kill leaves that
    Temporary,  // a temporary itself, its name ending in "XXXXXX" (six letters or digits)
};

struct Entry {
    std::string folder;  // below the home: "" (the home itself), "Documents", "Library/Preferences", "tmp" ...
    std::string name;    // "#" stands for a number (one or more digits): "timer_cell_#.dat"
    Kind kind = Kind::Whole;
};

// Enters a file in the registry when it is made: one at namespace scope is there from the
// program's start, before the home is swept.
class File {
public:
    File(std::string folder, std::string name, Kind kind = Kind::Whole);
    const std::string& name() const { return mName; }

private:
    std::string mName;
};

std::vector<Entry> entries();
// The folders that hold registered files, each once, sorted.
std::vector<std::string> folders();
// True when `name` is one `pattern` gives ("#" taking one or more digits).
bool matches(const std::string& pattern, const std::string& name);
// True when `name`, directly in the home's `folder`, is what a killed write of a registered file
// of that folder leaves.
bool isLeftover(const std::string& folder, const std::string& name);

}  // namespace OwnFiles
