/*
 * Keeps Device's display density equal to the vertical physical dots per inch of the screen the
 * window is on, and logs each reading. The constructor ties the window's screen change to refresh
 * and reads once. Each refresh re-ties the density signal to whichever screen is current.
 */
#include "platform/host/ScreenDensityProbe.h"

#include <QScreen>
#include <QWindow>

#include "platform/devices/Device.h"
#include "platform/foundation/Log.h"

ScreenDensityProbe::ScreenDensityProbe(QWindow* window) : mWindow(window) {
    // With no window nothing is connected and Device is never told.
    if (!mWindow) return;
    mScreenChanged = QObject::connect(mWindow, &QWindow::screenChanged, [this](QScreen*) { refresh(); });
    refresh();
}

ScreenDensityProbe::~ScreenDensityProbe() {
    // Both lambdas capture this, so they are cut before it goes.
    QObject::disconnect(mScreenChanged);
    QObject::disconnect(mDpiChanged);
}

void ScreenDensityProbe::refresh() {
    // Drops the previous screen's hook first, so moving between screens never piles up
    // connections.
    QObject::disconnect(mDpiChanged);
    QScreen* screen = mWindow ? mWindow->screen() : nullptr;
    if (!screen) {
        Device::current().setDisplayDensity(0);
        logScreenDensity("no screen");
        return;
    }
    mDpiChanged = QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, [this](qreal) { refresh(); });
    const QSizeF mm = screen->physicalSize();
    const QSize px = screen->size();
    Log::infof("Screen: %s reports %.0f x %.0f mm at %d x %d, %.3f x %.3f dots per inch",
                screen->name().toStdString().c_str(), mm.width(), mm.height(), px.width(), px.height(),
                screen->physicalDotsPerInchX(), screen->physicalDotsPerInchY());
    Device::current().setDisplayDensity(screen->physicalDotsPerInchY());
    logScreenDensity("display read");
}

void logScreenDensity(const char* when) {
    const Device& d = Device::current();
    const ScreenDensitySource source = d.screenDensitySource();
    if (source == ScreenDensitySource::Table) {
        Log::infof("Screen density (%s): none measured, the device table's figure is used", when);
        return;
    }
    // An override logs its own figure; otherwise the display's reading is logged.
    const double dots = source == ScreenDensitySource::Override ? d.densityOverride() : d.displayDensity();
    Log::infof("Screen density (%s): %.3f dots per inch (%s) at zoom %g = %.3f points per inch", when, dots,
                Device::screenDensitySourceName(source), d.densityZoom(), d.screenDensity());
}
