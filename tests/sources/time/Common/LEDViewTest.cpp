// The LED clock readout on a made-up digit strip whose columns each have their own colour, so
// every cut, placement and digit shown can be read back; the texts of times at the edges.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "time/Common/LEDView.h"
#include "time/Common/TimerLEDView.h"

namespace {

// Column k of a strip: red k * 10, so a cut image tells which column it came from.
ImagePtr strip(int columns, int colW, int h) {
    // The buffer holds columns * colW pixels per row at 4 bytes each, so strip(15, 40, 80) is 600
    // x 80 pixels.
    std::vector<uint8_t> rgba(static_cast<size_t>(columns) * colW * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < columns * colW; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * columns * colW + x) * 4];
            // Red is the column index times 10, so 15 columns run from 0 to 140 and stay within a
            // byte; green and blue are fixed, so only red tells columns apart.
            p[0] = static_cast<uint8_t>((x / colW) * 10);
            p[1] = 100;
            p[2] = 200;
            p[3] = 255;
        }
    // Scale 2 halves pixel sizes into points, so the 40 x 80 pixel columns of the stopwatch strip
    // become 20 x 40 points.
    return Image::fromRGBA(columns * colW, h, rgba.data(), 2);
}

// Only red and alpha are set, so green and blue stay zero.
ImagePtr solid(int w, int h, uint8_t red) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = red;
        rgba[i + 3] = 255;
    }
    return Image::fromRGBA(w, h, rgba.data(), 2);
}

// Dividing red by 10 recovers the strip column; a null image gives -1, which equals no digit, and
// a solid image gives red / 10, such as 20 for red 200.
int columnOf(const ImagePtr& image) { return image ? image->pixel(0, 0).r / 10 : -1; }

class LEDViewTest : public ::testing::Test {
protected:
    // The bundle path is set and the image cache cleared before the strips are written, so views
    // load this test's files and not images cached by an earlier test.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        resetGlobals();
        Paths::setBundle(bundle.path());
        clearImageCache();
        Screen::main().setScale(2);
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone5,1", "iPhone", 2.0}; });
        // Stopwatch: 15 columns of 20 x 40 points; timer: 13 columns of 10 x 16 points.
        ASSERT_TRUE(strip(15, 40, 80)->writePNG(bundle.file("stopwatch_digits_2x.png")));
        ASSERT_TRUE(strip(13, 20, 32)->writePNG(bundle.file("timer_digits_2x.png")));
        ASSERT_TRUE(solid(12, 8, 200)->writePNG(bundle.file("timer_arrow_backlit_2x.png")));
        ASSERT_TRUE(solid(12, 8, 250)->writePNG(bundle.file("timer_arrow_2x.png")));
        // The overlap widths are read from these globals: 4 points for the stopwatch and 2 for the
        // timer, as the first two tests check.
        gDimens = Value{{"STOPWATCH_LED_NUMBER_OVERLAP_SIZE", Value(4)}, {"TIMER_LED_NUMBER_OVERLAP_SIZE", Value(2)}};
    }
    void TearDown() override {
        // Resets the globals SetUp changed, so no test sees another's device facts, cached images
        // or dimensions.
        RunLoop::main().reset();
        UIDeviceHardware::setFactsSource(nullptr);
        clearImageCache();
        resetGlobals();
    }
    testsupport::TempDir bundle;
};

TEST_F(LEDViewTest, CutsTheStopwatchStripAndPlacesPairsWithRoomForTheSeparators) {
    auto led = make<LEDView>(Rect());
    ASSERT_TRUE(led);
    EXPECT_EQ(led->type(), 0);
    EXPECT_EQ(led->getOverlapWidth(), 4);
    EXPECT_FALSE(led->isUserInteractionEnabled());
    // Digits 0 to 9 come from columns 0 to 9 in order, and the backlit eight comes from column 10.
    for (int d = 0; d < 10; ++d) EXPECT_EQ(columnOf(led->digitImage(d)), d);
    EXPECT_EQ(columnOf(led->backlitImage()), 10);
    // Pairs step 2w - 1.5 ov = 34, digits within a pair w - ov = 16.
    const double xs[4][2] = {{0, 16}, {34, 50}, {68, 84}, {102, 118}};
    // Each digit frame keeps the 20 x 40 column size; for example, pair 1's second digit sits at
    // 34 + 16 = 50.
    for (int p = 0; p < 4; ++p)
        for (int d = 0; d < 2; ++d) EXPECT_EQ(led->digitView(p, d)->frame(), Rect(xs[p][d], 0, 20, 40)) << p << d;
    // Separators centred in the gap between pairs, bottom-aligned; first colon, first colon, first dot.
    EXPECT_EQ(led->separatorView(0)->frame(), Rect(std::round((36 + 34) / 2.0 - 10), 0, 20, 40));
    // Separator 2 sits between pair 2's right edge, 84 + 20 = 104, and pair 3's left edge, 102:
    // (104 + 102) / 2 - 10 = 93.
    EXPECT_EQ(led->separatorView(2)->frame(), Rect(std::round((104 + 102) / 2.0 - 10), 0, 20, 40));
    EXPECT_EQ(columnOf(led->separatorView(0)->image()), 11);
    EXPECT_EQ(columnOf(led->separatorView(1)->image()), 11);
    EXPECT_EQ(columnOf(led->separatorView(2)->image()), 13);
    // The fit width is the last digit's right edge, 118 + 20 = 138, and the height is the digit
    // height.
    EXPECT_EQ(led->getFitSize(), Size(138, 40));
}

TEST_F(LEDViewTest, TheTimerStripHoldsOneColonAndOneDot) {
    // Type 1 uses the timer strip, whose 20 x 32 pixel columns become 10 x 16 points.
    auto led = makeWith<LEDView>(&LEDView::initWithFrameAndType, Rect(), 1);
    ASSERT_TRUE(led);
    EXPECT_EQ(led->getOverlapWidth(), 2);
    EXPECT_EQ(columnOf(led->separatorView(0)->image()), 11);
    EXPECT_EQ(columnOf(led->separatorView(1)->image()), 11);
    // The dot is column 12, the last of the timer's 13 columns, and the colon is column 11, as on
    // the stopwatch.
    EXPECT_EQ(columnOf(led->separatorView(2)->image()), 12);
    EXPECT_EQ(led->getFitSize(), Size(std::trunc(3 * 17 + 8 + 10), 16));
}

TEST_F(LEDViewTest, ShowsTheDigitsOfATimeAndItsTextWhileOn) {
    auto led = make<LEDView>(Rect());
    // 3725.25 seconds is 1 hour, 2 minutes and 5.25 seconds, so the pairs hold 01, 02, 05 and 25.
    led->setTime(3725.25);
    const int expected[8] = {0, 1, 0, 2, 0, 5, 2, 5};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(led->digitShown(i / 2, i % 2), expected[i]);
        EXPECT_EQ(columnOf(led->digitView(i / 2, i % 2)->image()), expected[i]);
    }
    EXPECT_EQ(led->debugText(), "01:02:05.25");

    // Off: digits hidden, separators dimmed, no text; a new time still lands in the digits.
    led->turnOff();
    led->setTime(59.5);
    EXPECT_TRUE(led->digitView(0, 0)->isHidden());
    // While off, separators stay visible but dimmed to a quarter alpha.
    EXPECT_DOUBLE_EQ(led->separatorView(1)->alpha(), 0.25);
    EXPECT_EQ(led->debugText(), "");
    EXPECT_EQ(led->digitShown(2, 0), 5);
    led->turnOn();
    EXPECT_FALSE(led->digitView(3, 1)->isHidden());
    EXPECT_DOUBLE_EQ(led->separatorView(1)->alpha(), 1.0);
    EXPECT_EQ(led->debugText(), "00:00:59.50");
}

TEST_F(LEDViewTest, DrawsTheUnlitEightBehindEveryDigit) {
    auto window = make<Window>(Rect(0, 0, 200, 60));
    window->setBackgroundColor(Color::black());
    auto led = make<LEDView>(Rect());
    // At (10, 10) the fit size of 138 x 40 lies inside the 200 x 60 window.
    led->setFrame(Rect(Point(10, 10), led->getFitSize()));
    window->addSubview(led);
    led->turnOff();  // nothing but the unlit eights
    window->makeKeyAndVisible();
    const ImagePtr frame = window->render();
    ASSERT_TRUE(frame);
    const double s = frame->scale();
    // The first and the last digit, where no separator lies over them.
    for (const Rect& r : {led->digitView(0, 0)->frame(), led->digitView(3, 1)->frame()}) {
        // The first digit is sampled 2 points inside its left edge and the last 2 points inside
        // its right edge, clear of the neighbour that overlaps by 4 points: x = 2 and x = 136.
        const double x = r.x() == 0 ? r.minX() + 2 : r.maxX() - 2;
        // y = 10 + 20 is the vertical middle of the 40-point digits; both coordinates are scaled
        // from points to pixels.
        const auto px = frame->pixel(static_cast<int>((10 + x) * s), static_cast<int>((10 + 20) * s));
        EXPECT_EQ(px.r, 100) << r.x();  // column 10
    }
}

struct TimeCase {
    double seconds;
    const char* text;
};
// Only the seconds are printed, so a failure names its input.
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.seconds; }

class LEDTimeText : public ::testing::TestWithParam<TimeCase> {};

// Hundredths are cut, not rounded, so 59.999 stays 59.99 rather than 60.00; 360000 seconds and
// more pin to 99:59:59.99, and negatives and NaN show zeros.
TEST_P(LEDTimeText, CutsHundredthsAndPinsToWhatEightDigitsHold) {
    EXPECT_EQ(LEDView::textForTime(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, LEDTimeText,
                         ::testing::Values(TimeCase{0, "00:00:00.00"}, TimeCase{0.29, "00:00:00.29"},
                                           TimeCase{0.995, "00:00:00.99"}, TimeCase{59.996, "00:00:59.99"},
                                           TimeCase{59.999, "00:00:59.99"}, TimeCase{3599.5, "00:59:59.50"},
                                           TimeCase{86400, "24:00:00.00"}, TimeCase{359999.99, "99:59:59.99"},
                                           TimeCase{360000, "99:59:59.99"}, TimeCase{1e12, "99:59:59.99"},
                                           TimeCase{-0.5, "00:00:00.00"}, TimeCase{std::nan(""), "00:00:00.00"}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) {
                             // The index keeps names unique, because several cases share a text,
                             // such as the three that pin to 99:59:59.99.
                             std::string name = LEDView::textForTime(info.param.seconds) + "_" + std::to_string(info.index);
                             // Test names allow only letters, digits and underscores, so colons
                             // and dots become underscores.
                             for (char& c : name)
                                 if (c == ':' || c == '.') c = '_';
                             return name;
                         });

TEST_F(LEDViewTest, TimerArrowsSitOverAndUnderEachUnitAndBlinkOnRequest) {
    auto led = make<TimerLEDView>(Rect());
    ASSERT_TRUE(led);
    EXPECT_EQ(led->type(), 1);
    // Digits 10 x 16 points; e = round(16 * tan 6 deg / 2) = 1; arrows 6 x 4 points.
    for (int u = 0; u < 3; ++u) {
        const Rect d0 = led->digitView(u, 0)->frame(), d1 = led->digitView(u, 1)->frame();
        // m is the truncated midpoint of the pair, from its first digit's left edge to its second
        // digit's right edge.
        const double m = std::trunc(d0.minX() + (d1.maxX() - d0.minX()) / 2);
        // The 6-point top arrow is centred on m, moved right by e = 1 and placed 4 points above
        // the digits; the bottom arrow is moved left by 1 and starts at the digits' bottom, y =
        // 16.
        EXPECT_EQ(led->arrowView(u, 0)->frame(), Rect(m - 3 + 1, -4, 6, 4)) << u;
        EXPECT_EQ(led->arrowView(u, 1)->frame(), Rect(m - 3 - 1, 16, 6, 4)) << u;
        const Rect sep = led->separatorView(u)->frame();
        // The right of a unit is the integer midpoint of the separator that follows it.
        EXPECT_EQ(led->getRightOfUnit(u), static_cast<int>((sep.minX() + sep.maxX()) / 2));
    }
    // Units outside 0 to 2 give 0.
    EXPECT_EQ(led->getRightOfUnit(3), 0);
    EXPECT_EQ(led->getRightOfUnit(-1), 0);

    led->startAnimate(5);  // clamped: the seconds
    EXPECT_TRUE(led->arrowView(2, 0)->isAnimating());
    EXPECT_TRUE(led->arrowView(2, 1)->isAnimating());
    EXPECT_FALSE(led->arrowView(1, 0)->isAnimating());
    // Out-of-range units stop nothing, so the seconds arrows keep blinking.
    led->stopAnimation(-1);
    led->stopAnimation(3);
    EXPECT_TRUE(led->arrowView(2, 0)->isAnimating());
    led->stopAnimation(2);
    EXPECT_FALSE(led->arrowView(2, 1)->isAnimating());
    // Once stopped, an arrow shows its still image again.
    EXPECT_EQ(led->arrowView(2, 1)->shownImage(), led->arrowView(2, 1)->image());
}

TEST_F(LEDViewTest, AMissingStripShowsNothingAndFitsNothing) {
    // With the file removed and the cache cleared, the view must load from disk and finds no
    // strip.
    Files::remove(bundle.file("stopwatch_digits_2x.png"));
    clearImageCache();
    auto led = make<LEDView>(Rect());
    ASSERT_TRUE(led);
    // Without a strip the fit size is zero, and digits get no image even after a time is set.
    EXPECT_EQ(led->getFitSize(), Size(0, 0));
    led->setTime(12.34);
    EXPECT_EQ(led->digitView(0, 0)->image(), nullptr);
}

}  // namespace
