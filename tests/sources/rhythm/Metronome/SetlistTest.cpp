// The setlist file and its panels: defaults, damaged files set aside, entries of every kind,
// well-formed presets, names with dashes and long pastes, loading and deleting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "rhythm/Metronome/LoadView.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "rhythm/Metronome/SaveView.h"
#include "support/TestSupport.h"

namespace {

// Wraps the given items in a complete property-list document whose root is an array.
std::string plistArray(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" + items + "</array></plist>";
}

// Fixture that runs the setlist code without launching the app: the run loop gets a manual clock,
// so its time moves only when a test moves it, and settings start from their defaults.
class Setlist : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Paths::setHome(home.path());
        Paths::setBundle(testsupport::bundleDir());
        Files::makeDirectories(home.path() + "/Documents");
        gSettings = makeDefaultSettings();
    }
    void TearDown() override {
        // The shared preset list is cleared so the next test loads from its own file.
        MetronomeSetlist::setPresetList(nullptr);
        RunLoop::main().reset();
        resetGlobals();
    }
    std::string path() const { return MetronomeSetlist::filePath(); }
    // String entries are returned as they are; any other entry is returned as its string value in
    // angle brackets; a missing or unparsable file gives an empty list.
    std::vector<std::string> stored() const {
        std::vector<std::string> out;
        auto v = PropertyList::read(path());
        if (!v) return out;
        for (const Value& e : v->arrayValue()) out.push_back(e.isString() ? e.stringValue() : "<" + e.stringValue() + ">");
        return out;
    }
    std::shared_ptr<LoadView> loadPanel() {
        // The cast picks the initWithFrame overload that takes a frame, two ints and a point.
        auto p = makeWith<LoadView>(static_cast<bool (LoadView::*)(const Rect&, int, int, Point)>(&LoadView::initWithFrame),
                                    Rect(0, 0, 375, 667), 40, 40, Point(200, 60));
        return p;
    }
    std::shared_ptr<SaveView> savePanel() {
        return makeWith<SaveView>(static_cast<bool (SaveView::*)(const Rect&, int, int, Point)>(&SaveView::initWithFrame),
                                  Rect(0, 0, 375, 667), 40, 40, Point(200, 60));
    }
    testsupport::TempDir home;
};

// Each entry reads name-tempo-then three fields. indexMatching(120, 6, 8, 2) finds Song 2 at index
// 1, and (120, 3, 4, 1) matches no entry and returns -1.
TEST_F(Setlist, AMissingFileGetsTheDefaults) {
    auto list = MetronomeSetlist::load();
    EXPECT_EQ(list->count(), 3u);
    EXPECT_EQ(stored(), (std::vector<std::string>{"Song 1-60-3-4-1", "Song 2-120-6-8-2", "Song 3-90-1-2-3"}));
    const MetronomePreset p = list->preset(1);
    EXPECT_TRUE(p.loadable);
    EXPECT_EQ(p.name, "Song 2");
    EXPECT_EQ(p.tempoValue(), 120);
    EXPECT_EQ(list->indexMatching(120, 6, 8, 2), 1);
    EXPECT_EQ(list->indexMatching(120, 3, 4, 1), -1);
}

struct DamagedCase {
    const char* name;
    std::string bytes;
};
// gtest prints the case name in failure messages instead of dumping the raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class SetlistDamaged : public Setlist, public ::testing::WithParamInterface<DamagedCase> {};

// The damaged file is kept byte for byte beside the setlist with ".corrupt" added, the log names
// that file, and three defaults are written in its place.
TEST_P(SetlistDamaged, IsSetAsideAndReplacedByTheDefaults) {
    testsupport::writeFile(path(), GetParam().bytes);
    auto list = MetronomeSetlist::load();
    EXPECT_EQ(list->count(), 3u);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(testsupport::readFile(path() + ".corrupt"), GetParam().bytes);
    bool logged = false;
    for (const auto& l : Log::lines()) logged |= l.find("metro_dat_2.3.0.plist.corrupt") != std::string::npos;
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SetlistDamaged,
    ::testing::Values(DamagedCase{"Truncated", plistArray("<string>My Song-100-4-4-1</string>").substr(0, 80)},
                      DamagedCase{"DictionaryRoot",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>a</key>"
                                  "<string>b</string></dict></plist>"},
                      DamagedCase{"NotAPropertyList", "garbage \x01\x02"}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

// Only A is a well-formed preset; each of the other seven differs from it in one way: not a
// string, an extra dash in the name, or one changed field.
TEST_F(Setlist, EntriesThatAreNotPresetsStayAsRowsThatCannotBeLoaded) {
    testsupport::writeFile(path(), plistArray("<string>A-100-4-4-1</string><integer>7</integer>"
                                              "<string>Live-Set-120-4-4-1</string><string>B-250-4-4-1</string>"
                                              "<string>C-100-20-4-1</string><string>D-100-4-3-1</string>"
                                              "<string>E-100-4-4-9</string><string>F-1x0-4-4-1</string>"));
    MetronomeSetlist::setPresetList(MetronomeSetlist::load());
    auto list = MetronomeSetlist::presetList();
    ASSERT_EQ(list->count(), 8u);
    // Entries that cannot be loaded do not make the file count as damaged, so nothing is set
    // aside.
    EXPECT_FALSE(Files::exists(path() + ".corrupt"));
    EXPECT_TRUE(list->preset(0).loadable);
    for (size_t i = 1; i < 8; ++i) EXPECT_FALSE(list->preset(i).loadable) << i;
    EXPECT_EQ(list->text(1), "");
    // Fields are split on every dash, so "Live-Set-120-4-4-1" gets the name "Live".
    EXPECT_EQ(list->preset(2).name, "Live");   // fields by position

    auto panel = loadPanel();
    ASSERT_NE(panel, nullptr);
    TableView& table = *panel->tableView();
    EXPECT_EQ(table.numberOfRowsInSection(0), 8);
    // The number: an empty row; the dashed name: no glyph (its field 4 is "4" shifted: "Set-120" gives "4").
    panel->didSelectRowAtIndexPath(table, IndexPath(0, 1));
    EXPECT_TRUE(panel->button(LoadView::kDeleteTag)->isEnabled());
    EXPECT_FALSE(panel->button(LoadView::kLoadTag)->isEnabled());
    EXPECT_FALSE(panel->loadPreset());
    panel->didSelectRowAtIndexPath(table, IndexPath(0, 7));
    auto cell = panel->cellForRowAtIndexPath(table, IndexPath(0, 7));
    auto* glyph = dynamic_cast<Label*>(cell->viewWithTag(LoadView::kGlyphLabelTag));
    ASSERT_NE(glyph, nullptr);
    // Row 7 has a bad tempo, yet its glyph is still drawn from its other fields.
    EXPECT_EQ(glyph->text(), "q");
    auto dashed = panel->cellForRowAtIndexPath(table, IndexPath(0, 6));   // field 4 is "9"
    // A missing label yields "x", so this passes only if the label exists and is empty.
    EXPECT_EQ(dashed->viewWithTag(LoadView::kGlyphLabelTag) ? dynamic_cast<Label*>(dashed->viewWithTag(LoadView::kGlyphLabelTag))->text() : "x", "");
    // Deleting the number takes it out of the file.
    panel->didSelectRowAtIndexPath(table, IndexPath(0, 1));
    panel->delItem();
    EXPECT_EQ(stored().size(), 7u);
    EXPECT_EQ(stored()[1], "Live-Set-120-4-4-1");
}

TEST_F(Setlist, LoadingStoresTheTempoAsANumberAndTheRestAsStrings) {
    MetronomeSetlist::setPresetList(MetronomeSetlist::load());
    auto panel = loadPanel();
    EXPECT_EQ(panel->selectedRow(), -1);   // 120, 3/4, 1 matches no default
    EXPECT_FALSE(panel->button(LoadView::kLoadTag)->isEnabled());
    EXPECT_FALSE(panel->button(LoadView::kDeleteTag)->isEnabled());
    // Row 2 is "Song 3-90-1-2-3".
    panel->didSelectRowAtIndexPath(*panel->tableView(), IndexPath(0, 2));
    EXPECT_TRUE(panel->button(LoadView::kLoadTag)->isEnabled());
    EXPECT_TRUE(panel->loadPreset());
    // The tempo is stored as an integer while the other three fields are stored as strings, both
    // in memory and in the settings file written to disk.
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].type(), Value::Type::Integer);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 90);
    EXPECT_EQ(gSettings[kSettingMetronomeMeter].stringValue(), "1");
    EXPECT_EQ(gSettings[kSettingMetronomeSubBeat].stringValue(), "2");
    EXPECT_EQ(gSettings[kSettingMetronomeSubdivision].stringValue(), "3");
    auto settings = PropertyList::read(home.path() + "/Documents/settings_1.3.0.dat");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ((*settings)[kSettingMetronomeBPM].type(), Value::Type::Integer);
    // Opened again, the loaded preset is selected.
    EXPECT_EQ(loadPanel()->selectedRow(), 2);
}

TEST_F(Setlist, DeletingTheLastRowsSelectsTheNewLastAndEmptiesTheList) {
    MetronomeSetlist::setPresetList(MetronomeSetlist::load());
    auto panel = loadPanel();
    // Deleting the last row selects the new last row, 1; two more deletes leave nothing selected.
    panel->didSelectRowAtIndexPath(*panel->tableView(), IndexPath(0, 2));
    panel->delItem();
    EXPECT_EQ(panel->selectedRow(), 1);
    panel->delItem();
    panel->delItem();
    EXPECT_EQ(panel->selectedRow(), -1);
    EXPECT_FALSE(panel->noticeLabel()->isHidden());
    EXPECT_EQ(panel->noticeLabel()->text(), "Setlist empty");
    EXPECT_FALSE(panel->button(LoadView::kDeleteTag)->isEnabled());
    // The file now holds an empty array.
    EXPECT_TRUE(stored().empty());
    // An empty list stays empty on the next start: it is a list, not a damaged file.
    EXPECT_EQ(MetronomeSetlist::load()->count(), 0u);
}

TEST_F(Setlist, SavingKeepsDashesOutOfTheFieldsAndNamesShort) {
    MetronomeSetlist::setPresetList(MetronomeSetlist::load());
    // With 3 presets stored, the panel proposes "Song 4" as the name.
    gSettings.set(kSettingMetronomeMeter, Value("4"));
    auto panel = savePanel();
    ASSERT_NE(panel, nullptr);
    TextField* field = panel->textField();
    EXPECT_EQ(field->text(), "Song 4");
    field->setText("Live-Set");
    panel->saveToFile();
    ASSERT_EQ(stored().size(), 4u);
    // The dash in the typed name is stored as a three-byte sequence instead, so the only dashes
    // left are field separators and the entry loads with its full name.
    EXPECT_EQ(stored()[3], "Live\xE2\x80\x93Set-120-4-4-1");
    const MetronomePreset p = MetronomeSetlist::presetList()->preset(3);
    EXPECT_TRUE(p.loadable);
    EXPECT_EQ(p.name, "Live\xE2\x80\x93Set");

    // Names stop at 31 characters: of a longer paste or typed run the first characters that
    // fit go in, whole (two-byte ones too), and are what is saved. (replaceRange edits as the
    // keyboard does, asking the panel first.)
    field->setText("Abc");
    const std::string forty(40, 'x');
    // 3 + 28 = 31 characters, which fits.
    EXPECT_TRUE(panel->shouldChangeCharactersInRange(*field, TextRange{3, 0}, std::string(28, 'y')));
    // Of 40 inserted characters only the first 28 fit, so the field ends at 31.
    field->replaceRange(TextRange{3, 0}, forty);
    EXPECT_EQ(field->text(), "Abc" + std::string(28, 'x'));
    // At 31 characters nothing more goes in.
    field->replaceRange(TextRange{31, 0}, "z");
    EXPECT_EQ(field->text(), "Abc" + std::string(28, 'x'));
    // Deleting a character, or replacing one with one, is still allowed at full length.
    EXPECT_TRUE(panel->shouldChangeCharactersInRange(*field, TextRange{30, 1}, ""));
    EXPECT_TRUE(panel->shouldChangeCharactersInRange(*field, TextRange{0, 1}, "Q"));
    panel->saveToFile();
    EXPECT_EQ(stored().back(), "Abc" + std::string(28, 'x') + "-120-4-4-1");
    std::string accents, kept;
    // 40 two-byte characters are pasted and 31 are kept whole (62 bytes): the limit counts
    // characters, not bytes.
    for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
    for (int i = 0; i < 31; ++i) kept += "\xC3\xA9";
    field->setText("");
    field->replaceRange(TextRange{0, 0}, accents);
    EXPECT_EQ(field->text(), kept);

    // Blank names become the next default.
    field->setText("  \t ");
    panel->textFieldDidEndEditing(*field);
    EXPECT_EQ(field->text(), "Song 6");
    // An empty name at save time also gets the next default name.
    field->setText("");
    panel->saveToFile();
    EXPECT_EQ(stored().back(), "Song 6-120-4-4-1");
}

}  // namespace
