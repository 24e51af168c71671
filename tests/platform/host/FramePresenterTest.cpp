// Presenting frames into a Qt window's backing store (offscreen): the first frame whole, then only
// what changed, halved from scale 2 by a 2x2 box filter; nothing when nothing changed.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <cstdint>
#include <string>
#include <random>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/QtBridge.h"
#include "platform/host/FramePresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {

class FramePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().setBounds(Size(100, 80));
        Screen::main().setScale(2);
        window = make<Window>(Rect(0, 0, 100, 80));
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
        target.setSurfaceType(QSurface::RasterSurface);
        target.resize(100, 80);
        target.show();
        for (int i = 0; i < 100 && !target.isExposed(); ++i) QGuiApplication::processEvents();
        ASSERT_TRUE(target.isExposed());
    }
    void TearDown() override {
        window.reset();
        RunLoop::main().reset();
        Application::shared().reset();
    }
    // What the window shows at pixel (x, y).
    QRgb shown(FramePresenter& p, int x, int y) {
        auto* img = dynamic_cast<QImage*>(p.backingStore()->paintDevice());
        return img ? img->pixel(x, y) : 0;
    }
    std::shared_ptr<Window> window;
    QWindow target;
};

TEST_F(FramePresenterTest, PresentsTheDamageOnlyHalvedByABoxFilter) {
    auto box = make<View>(Rect(10, 10, 20, 20));
    box->setBackgroundColor(Color::red());
    auto far = make<View>(Rect(70, 50, 20, 20));
    far->setBackgroundColor(Color::blue());
    window->addSubview(box);
    window->addSubview(far);
    FramePresenter p(&target);
    p.presentAll(window.get());
    EXPECT_EQ(p.presented(), 1u);
    EXPECT_EQ(p.presentedPixels(), 100u * 80u);
    EXPECT_EQ(shown(p, 15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shown(p, 75, 55), qRgb(0, 0, 255));
    EXPECT_EQ(shown(p, 50, 40), qRgb(255, 255, 255));

    // Half a point to the right: the edge column is a mean of red and white.
    box->setCenter(Point(20.5, 20));
    EXPECT_TRUE(p.renderAndPresent(window.get()));
    EXPECT_EQ(p.presented(), 2u);
    EXPECT_LT(p.presentedPixels() - 100u * 80u, 30u * 30u);
    EXPECT_EQ(shown(p, 10, 15), qRgb(255, 128, 128));
    EXPECT_EQ(shown(p, 30, 15), qRgb(255, 128, 128));
    EXPECT_EQ(shown(p, 20, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shown(p, 75, 55), qRgb(0, 0, 255));

    // Nothing changed: nothing is presented.
    EXPECT_FALSE(p.renderAndPresent(window.get()));
    EXPECT_EQ(p.presented(), 2u);
}

// Every window pixel is the mean of its 2x2 frame pixels, each channel (a + b + c + d + 2) / 4
// rounded down, exactly: noise shown whole, then damage of many widths at odd places (the filter
// takes four window pixels at a time and the rest one by one).
TEST_F(FramePresenterTest, HalvesEveryChannelExactly) {
    std::mt19937 random(47);
    std::vector<uint8_t> rgba(200 * 160 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : uint8_t(random());
    auto noise = make<ImageView>(Rect(0, 0, 100, 80));
    noise->setImage(Image::fromRGBA(200, 160, rgba.data(), 2));
    window->addSubview(noise);
    auto moving = make<View>(Rect(3, 5, 7, 9));
    moving->setBackgroundColor(Color::rgb255(10, 200, 30, 0.5));
    window->addSubview(moving);
    FramePresenter p(&target);
    auto expectHalved = [&](const std::string& when) {
        const QImage& frame = qtbridge::qImage(*window->render());
        const auto* shownImage = dynamic_cast<QImage*>(p.backingStore()->paintDevice());
        ASSERT_TRUE(shownImage);
        int wrong = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb q[4] = {frame.pixel(2 * x, 2 * y), frame.pixel(2 * x + 1, 2 * y), frame.pixel(2 * x, 2 * y + 1),
                                   frame.pixel(2 * x + 1, 2 * y + 1)};
                auto mean = [&](int (*channel)(QRgb)) {
                    return (channel(q[0]) + channel(q[1]) + channel(q[2]) + channel(q[3]) + 2) / 4;
                };
                const QRgb want = qRgb(mean(qRed), mean(qGreen), mean(qBlue));
                if ((shownImage->pixel(x, y) & 0xffffff) != (want & 0xffffff) && ++wrong <= 3)
                    ADD_FAILURE() << when << ": pixel " << x << "," << y << " shows " << std::hex
                                  << shownImage->pixel(x, y) << ", not " << want;
            }
        EXPECT_EQ(wrong, 0) << when;
    };
    p.presentAll(window.get());
    expectHalved("whole");
    for (int step = 1; step <= 9; ++step) {
        moving->setFrame(Rect(3 + 9 * step, 5 + 7 * step, 0.5 + step, 9.5));
        EXPECT_TRUE(p.renderAndPresent(window.get()));
        expectHalved("step " + std::to_string(step));
    }
}

}  // namespace
