// The yardstick of the start-up benchmark: an empty Qt Widgets program. Without arguments it
// starts and quits at once (run it with QT_QPA_PLATFORM=offscreen); with --window it shows an
// empty window of the 4.7-inch phone's size and, once its first frame is on screen, prints
// "first frame" and quits, as Tallyrig does under TALLYRIG_EXIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {
class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Not black: an observer reading the window back sees it painted.
        p.fillRect(rect(), QColor(24, 24, 24));
        if (mMarked) return;
        mMarked = true;
        // After this event the frame is flushed to the screen.
        QTimer::singleShot(0, this, [] {
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool mMarked = false;
};
}  // namespace

int main(int argc, char** argv) {
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    QApplication app(argc, argv);
    if (!window) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    EmptyWindow w;
    w.resize(375, 667);
    w.show();
    return app.exec();
}
