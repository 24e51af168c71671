// The numbers the documents give for the code's constants, `NAME = N` in backticks, hold as
// their links do: each names a constant of the table below and gives its value. A constant the
// documents name and the table lacks fails too, so that no such number goes unchecked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MenuView/MenuWheel.h"
#include "MenuView/WheelView.h"
#include "app/Settings/PickerView.h"
#include "app/Settings/SettingsPages.h"
#include "app/ToolRegistry.h"
#include "support/TestSupport.h"

namespace {

const std::map<std::string, long>& constants() {
    static const std::map<std::string, long> table = {
        {"kToolProtractor", kToolProtractor},
        {"kToolFlashlight", kToolFlashlight},
        {"kToolSettingsShown", kToolSettingsShown},
        {"kToolCount", kToolCount},
        {"kWheelItemCount", kWheelItemCount},
        {"MenuWheel::kItemCount", MenuWheel::kItemCount},
        {"WheelView::kItemCount", WheelView::kItemCount},
        {"WheelView::kStripCells", WheelView::kStripCells},
        {"kSettingsPageCount", kSettingsPageCount},
        {"kSettingsPageAbout", kSettingsPageAbout},
        {"kPickerTypeCount", kPickerTypeCount},
    };
    return table;
}

// The documents the links' test reads.
std::vector<std::string> documents() {
    const std::string root = testsupport::sourceDir();
    std::vector<std::string> files = {root + "/README.md", root + "/resources/README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(root + "/docs"))
        if (entry.path().extension() == ".md") files.push_back(entry.path().string());
    return files;
}

TEST(DocsNumbers, EveryConstantTheDocumentsGiveHoldsItsValue) {
    const std::regex span("(`+)(.+?)\\1");
    // A constant of the code and its value, spaced as the code writes it (`kToolCount = 15`), not an
    // environment variable's setting (`RULER_BENCH_UPRIGHT=1`).
    const std::regex given("^\\s*([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)?) = (-?[0-9]+)\\s*$");
    int checked = 0;
    for (const std::string& path : documents()) {
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::string line;
        bool fenced = false;
        for (int number = 1; std::getline(in, line); ++number) {
            const size_t indent = line.find_first_not_of(' ');
            if (indent != std::string::npos && line.compare(indent, 3, "```") == 0) {
                fenced = !fenced;
                continue;
            }
            if (fenced) continue;
            for (std::sregex_iterator it(line.begin(), line.end(), span), end; it != end; ++it) {
                const std::string text = (*it)[2].str();
                std::smatch m;
                if (!std::regex_match(text, m, given)) continue;
                const std::string where = path + ":" + std::to_string(number) + ": `" + text + "`";
                const auto c = constants().find(m[1].str());
                if (c == constants().end()) {
                    ADD_FAILURE() << where << ": no such constant in the test's table";
                    continue;
                }
                EXPECT_EQ(std::to_string(c->second), m[2].str()) << where;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0) << "the documents give no constant's value";
}

}  // namespace
