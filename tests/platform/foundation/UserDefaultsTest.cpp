/*
 * Tests the standard user defaults store against the property-list file it keeps under the home
 * directory. Each test points the home at a fresh temporary directory, then resets the main run
 * loop and the shared defaults, so every test starts with no file and no queued work. Values reach
 * disk in one of two ways: an explicit synchronize, or a save that the main run loop performs
 * after the current event, which the tests run with runPending. Logging is quieted and cleared so
 * that a test can read Log::lines for the warning a damaged file leaves.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

class UserDefaultsTest : public ::testing::Test {
protected:
    // The home is set before defaults().reset(), so the reset store takes its path from this
    // test's temporary directory; the run loop is reset first, so a save queued by an earlier test
    // is dropped rather than run here.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        RunLoop::main().reset();
        Paths::setHome(dir.path());
        defaults().reset();
    }
    // Both shared singletons are reset again so that neither a queued save nor a cached value
    // outlives the test; logging is made audible again.
    void TearDown() override {
        RunLoop::main().reset();
        defaults().reset();
        Log::setQuiet(false);
    }
    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    // The path the store is expected to report and write, inside the test's own home.
    std::string file() const { return dir.path() + "/Library/Preferences/tallyrig.plist"; }
    TempDir dir;
};

TEST_F(UserDefaultsTest, SetSynchronizeAndReadBack) {
    EXPECT_EQ(defaults().path(), file());
    EXPECT_TRUE(defaults().objectForKey("missing").isNull());
    defaults().setBool(true, "kSettingDecibelPhonoshotUsed");
    defaults().setObject(Value("x"), "name");
    defaults().setDouble(0.5, "level");
    // The setters only change memory; the file appears after synchronize or once the run loop runs
    // the queued save.
    EXPECT_FALSE(Files::exists(file()));  // not yet written
    ASSERT_TRUE(defaults().synchronize());
    auto onDisk = PropertyList::read(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, (Value{{"kSettingDecibelPhonoshotUsed", true}, {"name", "x"}, {"level", 0.5}}));
    EXPECT_NE(testsupport::readFile(file()).find("<?xml"), std::string::npos);

    // Reset drops the in-memory values, so every read below must come back from the file written
    // above.
    defaults().reset();  // as at the next launch
    EXPECT_TRUE(defaults().boolForKey("kSettingDecibelPhonoshotUsed"));
    EXPECT_EQ(defaults().stringForKey("name"), "x");
    EXPECT_EQ(defaults().floatForKey("level"), 0.5f);
    // A double stored as 0.5 also reads as a string, through the same lenient conversions Value
    // gives.
    EXPECT_EQ(defaults().stringForKey("level"), "0.5");

    defaults().removeObjectForKey("name");
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_FALSE((*PropertyList::read(file())).hasKey("name"));
}

TEST_F(UserDefaultsTest, ChangesAreSavedAfterTheCurrentEvent) {
    defaults().setInteger(7, "count");
    EXPECT_FALSE(Files::exists(file()));
    RunLoop::main().runPending();
    auto onDisk = PropertyList::read(file());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["count"], Value(7));
    // A perform dropped by a reset does not stop later saves.
    defaults().setInteger(8, "count");
    RunLoop::main().reset();
    defaults().setInteger(9, "count");
    // Had the store still counted the save dropped by the reset as pending, 9 would never reach
    // disk; the file must hold 9, not 8.
    RunLoop::main().runPending();
    EXPECT_EQ((*PropertyList::read(file()))["count"], Value(9));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNotWritten) {
    defaults().registerDefaults(Value{{"sound", true}, {"rate", 30}});
    // A second registration merges with the first, so rate becomes 60 and sound keeps its
    // registered true.
    defaults().registerDefaults(Value{{"rate", 60}});
    EXPECT_TRUE(defaults().boolForKey("sound"));
    EXPECT_EQ(defaults().integerForKey("rate"), 60);
    defaults().setBool(false, "sound");
    EXPECT_FALSE(defaults().boolForKey("sound"));
    ASSERT_TRUE(defaults().synchronize());
    // Only the explicitly set key is written; the registered rate stays in memory.
    EXPECT_EQ(*PropertyList::read(file()), (Value{{"sound", false}}));
    // The dictionary representation merges both layers, with set values winning over registered
    // ones.
    EXPECT_EQ(defaults().dictionaryRepresentation(), (Value{{"sound", false}, {"rate", 60}}));
}

TEST_F(UserDefaultsTest, DamagedFileStartsAfreshAndIsReplaced) {
    // Two kinds of damage: XML cut off inside a key, and a well-formed plist whose root is an
    // array rather than a dictionary.
    for (const std::string& bytes : {std::string("<plist><dict><key>a"), PropertyList::toXml(Value(Value::Array{1}))}) {
        SCOPED_TRACE(bytes);
        defaults().reset();
        Log::clear();
        testsupport::writeFile(file(), bytes);
        // Either file reads as an empty store and leaves a log line; the next synchronize
        // overwrites it with a proper dictionary.
        EXPECT_TRUE(defaults().objectForKey("a").isNull());
        EXPECT_FALSE(Log::lines().empty());
        defaults().setInteger(1, "a");
        ASSERT_TRUE(defaults().synchronize());
        EXPECT_EQ(*PropertyList::read(file()), (Value{{"a", 1}}));
    }
}

TEST_F(UserDefaultsTest, ANewHomeReadsItsOwnFile) {
    defaults().setInteger(1, "a");
    TempDir other;
    // Switching home must flush the unsaved change to the old file first, and then read the new
    // home's file, which is empty.
    Paths::setHome(other.path());
    EXPECT_TRUE(defaults().objectForKey("a").isNull());
    // The change made under the first home was written there before switching.
    EXPECT_EQ((*PropertyList::read(file()))["a"], Value(1));
}

} // namespace
