// Presenting frames into a Qt window's backing store (offscreen): the first frame whole, then only
// what changed, halved from scale 2 by a 2x2 box filter; nothing when nothing changed.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include "platform/foundation/RunLoop.h"
#include "platform/host/FramePresenter.h"
#include "platform/ui/Application.h"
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

}  // namespace
