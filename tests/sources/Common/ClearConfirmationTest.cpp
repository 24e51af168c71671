// "Clear Graph" on the instruments that log (teslameter, seismometer, sound meter), in the
// launched program: OK clears at once, so an export tapped while the confirmation still fades
// out mails none of the rows from before the clear.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "field/Teslameter/TeslameterView.h"
#include "platform/foundation/Paths.h"
#include "sound/Decibel/DecibelView.h"
#include "support/DataLogTestSupport.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"
#include "tilt/Seismometer/SeismometerView.h"

namespace {

using testsupport::ToolOnDevice;

struct ClearCase {
    const char* name;
    int tool;
    const char* rows;  // what makes rows in its log, as script lines
    const char* csv;   // the log's name in the mailed archive
    std::function<View*(BaseView*)> graph;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

const ClearCase kCases[] = {
    {"Teslameter", kToolTeslameter, "magnet 10 20 30", "TeslameterData.csv",
     [](BaseView* v) -> View* { return static_cast<TeslameterView*>(v)->graphView(); }},
    {"Seismometer", kToolSeismometer, "accel 0.1 0.2 -0.9", "SeismometerData.csv",
     [](BaseView* v) -> View* { return static_cast<SeismometerView*>(v)->graphView(); }},
    {"SoundMeter", kToolDecibel, "mic 70", "DecibelData.csv",
     [](BaseView* v) -> View* { return static_cast<DecibelView*>(v)->graphView(); }},
};

// The first view under `v` showing `text` (a label, a button's title), shown or not: a fading
// alert is no longer shown.
View* viewWithText(View* v, const std::string& text) {
    if (v->debugText() == text) return v;
    for (const ViewPtr& s : v->subviews())
        if (View* found = viewWithText(s.get(), text)) return found;
    return nullptr;
}

class ClearConfirmation : public ::testing::TestWithParam<ClearCase> {
protected:
    void SetUp() override { datalog::useUtc(); }
    // A finger down and up at once: no time passes.
    void tap(View* view) {
        Window* w = program.app()->getMainWindow();
        const Point p = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    View* shown(const std::string& text) { return viewWithText(program.app()->getMainWindow(), text); }
    void tapText(const std::string& text) {
        View* view = shown(text);
        ASSERT_NE(view, nullptr) << text;
        tap(view);
    }
    ToolOnDevice program;
};

TEST_P(ClearConfirmation, OkClearsAtOnceSoAnExportDuringTheFadeMailsNoOldRows) {
    const ClearCase& c = GetParam();
    ASSERT_TRUE(program.open(c.tool, "iphone6"));
    ASSERT_TRUE(program.run(c.rows));
    program.wait(1);
    const std::string message = "This will clear all the history.\n\nDo you want to continue?";
    View* graph = c.graph(program.view());
    ASSERT_NE(graph, nullptr);
    tap(graph);
    tapText("Clear Graph");
    program.wait(1);
    ASSERT_NE(shown(message), nullptr);
    tapText("OK");
    // Graph, Export at the same instant: the confirmation is still fading out.
    View* fading = shown(message);
    ASSERT_NE(fading, nullptr);
    EXPECT_FALSE(fading->isVisibleInWindow());
    tap(graph);
    tapText("Export Data via Email");
    ASSERT_NE(shown(message), nullptr) << "the fade was over";
    program.wait(1);
    EXPECT_EQ(shown(message), nullptr);
    ASSERT_TRUE(program.run("tap-view \"Send\""));
    program.wait(1);

    const std::vector<std::string> sent = Files::list(program.home.path() + "/Outbox");
    ASSERT_EQ(sent.size(), 1u);
    const std::string eml = testsupport::readFile(program.home.path() + "/Outbox/" + sent[0]);
    const size_t said = eml.find("The log holds");
    ASSERT_NE(said, std::string::npos);
    EXPECT_EQ(eml.substr(said, eml.find_first_of("\r\n", said) - said), "The log holds 0 rows.");
    testsupport::writeFile(program.home.file("mailed.zip"), datalog::emlAttachment(eml));
    const auto entries = datalog::readZip(program.home.file("mailed.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, c.csv);
    // The header at most: no row from before the clear, none since (paused throughout).
    EXPECT_LE(datalog::lines(entries->front().data).size(), 1u) << entries->front().data;
}

INSTANTIATE_TEST_SUITE_P(Instruments, ClearConfirmation, ::testing::ValuesIn(kCases),
                         testsupport::nameFrom(&ClearCase::name));

}  // namespace
