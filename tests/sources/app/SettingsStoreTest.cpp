/*
 * Tests for the settings store's free functions: the default-settings table and the dictionary
 * built from it, default timer slots, migration of stored files, repair of damaged values and the
 * check on translated timer-name formats. Each test builds a fresh Value or reads the shared
 * defaults table. Nothing here touches the disk, except that one test renders a dictionary to
 * property-list XML in memory.
 */
#include <gtest/gtest.h>

#include <set>

#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/foundation/PropertyList.h"

namespace {

// Both the table and the dictionary built from it must hold 99 entries. A repeated key would fail
// the insert check and would also shrink the dictionary, which keeps one entry per key.
TEST(SettingsDefaults, NinetyNineKeysEachOnce) {
    std::set<std::string> keys;
    // insert().second is false when the key is already in the set, so each duplicate fails once,
    // labelled with its key.
    for (const SettingDefault& d : settingsDefaults()) EXPECT_TRUE(keys.insert(d.key).second) << d.key;
    EXPECT_EQ(keys.size(), 99u);
    EXPECT_EQ(makeDefaultSettings().count(), 99u);
}

TEST(SettingsDefaults, ValuesHaveTheirListedTypes) {
    for (const SettingDefault& d : settingsDefaults()) {
        switch (d.type) {
        case SettingType::Boolean: EXPECT_TRUE(d.value.isBool()) << d.key; break;
        case SettingType::Integer:
        // Integer and Long share one integer kind in Value, so both are checked the same way.
        case SettingType::Long: EXPECT_TRUE(d.value.isInteger()) << d.key; break;
        case SettingType::Float: EXPECT_TRUE(d.value.isReal()) << d.key; break;
        case SettingType::String: EXPECT_TRUE(d.value.isString()) << d.key; break;
        }
    }
}

// Spot checks of one default per area. The values compare through Value's equality.
TEST(SettingsDefaults, SelectedValues) {
    Value d = makeDefaultSettings();
    struct Case { const char* key; Value expected; };
    const Case cases[] = {
        {kGeneralLastUsedTool, 13},
        {kGeneralSoundEnable, true},
        {kGeneralShowHelp, false},
        {kGeneralAutoLockScreenDisable, true},
        {kRulerCurrentX, 240.0},
        {kSettingSurfaceLevelLastOrientation, 3},
        {kSettingSurfaceLevelSnapEnable, true},
        {kSettingPlumbBobFilteringFactor, (double)0.1f},
        {kSettingSeismometerAlarmSound, "alarm 3.mp3"},
        {kSettingMetronomeMeter, "3"},
        {kSettingMetronomeBPM, 120},
        {kSettingMetronomeSoundFirstBeat, "Wood 6.mp3"},
        {kSettingTeslameterAlertSound, "Sound 4.mp3"},
        {kSettingTeslameterSensitivity, (double)0.2f},
        {kSettingBarometerUnit, 1},
        {kSettingFlashlightMorseTransmissionSpeed, 8},
        {kSettingProtractorSecondaryUnit, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(d[c.key], c.expected) << c.key;
}

// Half pi is kept as the float 1.5707964f widened to double. Its exact value, 1.5707963705062866,
// must survive into the XML at full precision, not rounded back to a shorter form.
TEST(SettingsDefaults, HalfPiIsTheWidenedFloat) {
    Value d = makeDefaultSettings();
    for (const char* key : {kProtractorLastAngle, kSettingSurfaceLevelSensitivityFactor, kSettingSpiritLevelSensitivityFactor}) {
        EXPECT_TRUE(d[key].isReal());
        EXPECT_EQ(d[key].doubleValue(), (double)1.5707964f) << key;
    }
    std::string xml = PropertyList::toXml(d);
    EXPECT_NE(xml.find("<real>1.5707963705062866</real>"), std::string::npos);
}

// Slot index 2 is the third slot, so its name and alarm sound carry the number 3. A default slot
// has exactly six keys.
TEST(TimerSlotDefaults, NamedAndNumberedFromOne) {
    Value third = makeDefaultTimerSlot(2);
    EXPECT_EQ(third.count(), 6u);
    EXPECT_EQ(third[kSettingTimerName].stringValue(), "Timer 3");
    EXPECT_EQ(third[kSettingTimerAlarmSound].stringValue(), "Timer alarm 3.mp3");
    EXPECT_EQ(third[kSettingTimerDefaultDuration], Value(2));
    EXPECT_EQ(third[kSettingTimerRepeat], Value(false));
    EXPECT_EQ(third[kSettingTimerAlarmSoundRepeat], Value(true));
    EXPECT_EQ(third[kSettingTimerMessage].stringValue(), "Timer done!");
}

// Migration rewrites a trailing .wav to .mp3 on the sound keys it knows. It fills in a missing
// barometer unit with 1 and leaves absent sound keys absent.
TEST(SettingsMigration, SoundNamesAndBarometerUnit) {
    struct Case { const char* stored; const char* migrated; };
    const Case cases[] = {
        {"Sound 2.wav", "Sound 2.mp3"},
        {"alarm 3.mp3", "alarm 3.mp3"},
        {"a.wav.wav", "a.mp3.mp3"},      // every occurrence, when the name ends so
        {"a.wav.mp3", "a.wav.mp3"},      // not ending with .wav: unchanged
        {"", ""},
    };
    for (const Case& c : cases) {
        Value s = Value::dictionary();
        s.set(kSettingTeslameterAlertSound, c.stored);
        s.set(kSettingMetronomeSoundSubBeat, c.stored);
        migrateSettings(s);
        EXPECT_EQ(s[kSettingTeslameterAlertSound].stringValue(), c.migrated) << c.stored;
        EXPECT_EQ(s[kSettingMetronomeSoundSubBeat].stringValue(), c.migrated) << c.stored;
        // The input dictionary never holds the barometer unit, so every pass must add it as 1.
        EXPECT_EQ(s[kSettingBarometerUnit], Value(1));
        EXPECT_TRUE(s[kSettingSeismometerAlarmSound].isNull());  // missing stays missing
    }
    // A stored barometer unit, here 4, is never overwritten by migration.
    Value kept = Value::dictionary();
    kept.set(kSettingBarometerUnit, 4);
    migrateSettings(kept);
    EXPECT_EQ(kept[kSettingBarometerUnit], Value(4));

    Value slot = makeDefaultTimerSlot(0);
    slot.set(kSettingTimerAlarmSound, "Bell.wav");
    // migrateTimerSlot reports true when it changed the slot, here by renaming Bell.wav.
    EXPECT_TRUE(migrateTimerSlot(slot));
    EXPECT_EQ(slot[kSettingTimerAlarmSound].stringValue(), "Bell.mp3");
}

// Repair replaces missing keys and values of the wrong kind with their defaults. An integer given
// for a float or a boolean is converted in place and is not reported. Keys the table doesn't know
// are left alone.
TEST(SettingsRepair, WrongTypesAndMissingKeysTakeDefaultsOthersKept) {
    Value s = makeDefaultSettings();
    s.remove(kGeneralSoundEnable);
    s.set(kSettingRulerPrimaryUnit, "centimetres");   // string for an integer
    s.set(kSettingMetronomeMeter, 4);                 // number for a string
    s.set(kRulerCurrentX, 100);                       // integer for a float: converted
    s.set(kSettingRulerLock, 1);                      // integer for a boolean: converted
    s.set(kSettingBarometerUnit, 3);                  // the user's own value
    s.set(kSettingMetronomeBPM, Value::array());      // an array for an integer
    s.set("SomethingElse", "kept");                   // unknown keys stay

    // The returned list names only the keys that were replaced, so the two conversions must not
    // appear in it.
    std::vector<std::string> replaced = repairSettings(s);
    std::set<std::string> got(replaced.begin(), replaced.end());
    EXPECT_EQ(got, (std::set<std::string>{kGeneralSoundEnable, kSettingRulerPrimaryUnit, kSettingMetronomeMeter,
                                          kSettingMetronomeBPM}));
    EXPECT_EQ(s[kGeneralSoundEnable], Value(true));
    EXPECT_EQ(s[kSettingRulerPrimaryUnit], Value(0));
    EXPECT_EQ(s[kSettingMetronomeMeter], Value("3"));
    EXPECT_EQ(s[kSettingMetronomeBPM], Value(120));
    EXPECT_TRUE(s[kRulerCurrentX].isReal());
    EXPECT_EQ(s[kRulerCurrentX].doubleValue(), 100.0);
    EXPECT_EQ(s[kSettingRulerLock], Value(true));
    EXPECT_EQ(s[kSettingBarometerUnit], Value(3));
    EXPECT_EQ(s["SomethingElse"], Value("kept"));
}

}  // namespace

namespace {

// A translated slot-name format is used only if it has exactly one %d and no other conversion; %%
// counts as a literal percent. Anything else falls back to the supplied default, "Timer %d".
TEST(TimerSlotDefaults, TranslatedNameFormatIsCheckedBeforeUse) {
    struct Case { const char* translated; const char* used; };
    const Case cases[] = {
        {"Timer %d", "Timer %d"},
        {"Minuteur %d", "Minuteur %d"},
        {"%d. Timer (100%%)", "%d. Timer (100%%)"},
        {"Timer %s", "Timer %d"},
        {"Timer %d %d", "Timer %d"},
        {"Timer", "Timer %d"},
        {"Timer %", "Timer %d"},
        {"%n Timer %d", "Timer %d"},
    };
    // The second argument is the fallback that every rejected translation must produce.
    for (const Case& c : cases) EXPECT_EQ(safeSlotFormat(c.translated, "Timer %d"), c.used) << c.translated;
}

}  // namespace
