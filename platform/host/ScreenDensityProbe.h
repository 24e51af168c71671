#pragma once
// Keeps Device's screen density true to the display the program's window is on: the display's
// physical dots per inch along the window's vertical axis (the long side of the device screen,
// which the ruler's landscape strip runs along), re-read when the window moves to another
// screen or that screen's physical density changes. Qt invents 96 dpi for outputs that report
// no size, so every reading is logged with its source.
#include <QMetaObject>

class QWindow;

class ScreenDensityProbe {
public:
    explicit ScreenDensityProbe(QWindow* window);
    ~ScreenDensityProbe();
    ScreenDensityProbe(const ScreenDensityProbe&) = delete;
    ScreenDensityProbe& operator=(const ScreenDensityProbe&) = delete;

    // Reads the window's screen now and tells Device.
    void refresh();

private:
    QWindow* mWindow;
    QMetaObject::Connection mScreenChanged, mDpiChanged;
};

// One log line: the density in use, in points per inch, and where it comes from.
void logScreenDensity(const char* when);
