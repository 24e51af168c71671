// The windowed program: the device's screen (ScreenWindow) and the simulator panel.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/devices/Camera.h"
#include "platform/devices/Device.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/QtBridge.h"
#include "platform/host/ExitSignals.h"
#include "platform/host/Host.h"
#include "platform/host/HomeLock.h"
#include "platform/host/QuitRequest.h"
#include "platform/host/ScreenDensityProbe.h"
#include "platform/host/ScreenWindow.h"
#include "platform/host/SimulatorControls.h"
#include "platform/host/SimulatorPanel.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

// While the QApplication is made, Qt's lines about its platform plugin are held back: when no
// plugin can start (a display that does not answer), Qt's fatal error becomes the program's own
// one line and exit status 2 instead of an abort; otherwise they are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};
QtMessageHandler gQtHandler = nullptr;
std::string gNoDisplayMessage;  // made before Qt starts: the handler may only print it
std::vector<HeldMessage> gHeldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr, "%s\n", gNoDisplayMessage.c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (type != QtFatalMsg && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        gHeldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    gQtHandler(type, context, text);
}

void passOnHeldMessages() {
    qInstallMessageHandler(gQtHandler);
    for (const HeldMessage& m : gHeldMessages)
        gQtHandler(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
    gHeldMessages.clear();
}

}  // namespace

int runWindow(const HostConfig& config, DelegateFactory factory) {
    int argc = 1;
    char name[] = "tallyrig";
    char* argv[] = {name, nullptr};
    gNoDisplayMessage = noDisplayMessage(config.program);
    gQtHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication qapp(argc, argv);
    keepSystemMessagesEnglish();
    passOnHeldMessages();
    qapp.setApplicationName("tallyrig");
    qapp.setQuitOnLastWindowClosed(false);

    // A signal ends the program as closing the window does: dark torch, settings saved. From
    // the start: one that comes during the launch ends it once the launch is done.
    QuitRequest::reset();
    ExitSignals exitSignals([] { QuitRequest::request("a signal"); });

    std::string error;
    // What the first frame does not show waits until it is on screen.
    Application::shared().deferUntilFirstFrame();
    int status = kExitSetupFailed;
    auto session = launch(config, std::move(factory), &error, &status);
    if (!session) {
        std::cerr << "tallyrig: " << error << "\n";
        return status;
    }
    // Asked to end while it launched: no window opens.
    exitSignals.deliverPending();
    if (QuitRequest::requested()) {
        session.reset();
        QuitRequest::reset();
        return 0;
    }
    RunLoop::main().attachToQt();
    SimulatorControls::shared().reset();

    ScreenWindow screen(config.zoom, config.deviceProfile().screenPoints);
    // The simulator panel is made after the first frame (a window of widgets, and the first
    // widget wakes the accessibility bridge, which connects to the session bus).
    std::unique_ptr<SimulatorPanel> panel;
    auto makePanel = [&panel, &screen] {
        if (panel) return;
        panel = std::make_unique<SimulatorPanel>();
        // Beside the screen's window and all on the screen, wherever the window manager puts it.
        panel->keepBeside(&screen);
    };
    screen.onTogglePanel = [&] {
        makePanel();
        panel->setVisible(!panel->isVisible());
    };
    // Once the first frame is on screen: the audio device (sounds played before it opens wait
    // for it), then the simulator panel, each a step of its own.
    screen.stepsAfterFirstFrame = {
        [] { Mixer::shared().start(true); },
        [&] {
            makePanel();
            panel->show();
            screen.requestActivate();
        },
    };
    Application::shared().setChangeHandler([&screen](const std::string& what) {
        Services::applicationChanged(what);
        if (what == "keyWindow") screen.hookWindow();
    });
    screen.hookWindow();
    screen.show();
    // The image picker: a file chooser on the photo library's folder, answered after the
    // current event (the picker's owner may still be on the stack).
    ImagePicker::setPresenter([](const std::string& folder) {
        RunLoop::main().performLater([folder] {
            Files::makeDirectories(folder);
            const QString file = QFileDialog::getOpenFileName(nullptr, "Choose a photo", QString::fromStdString(folder),
                                                              "Pictures (*.jpg *.jpeg *.png *.bmp *.webp);;All files (*)");
            std::string why;
            if (file.isEmpty() || !ImagePicker::answer(file.toStdString(), &why)) {
                if (!why.empty()) QMessageBox::warning(nullptr, "Choose a photo", QString::fromStdString(why));
                ImagePicker::answer("cancel", nullptr);
            }
        });
    });
    ScreenDensityProbe density(&screen);
    screen.requestActivate();
    // A later start on this home asks for the window instead of running beside it.
    FrontRequests front;
    std::unique_ptr<QSocketNotifier> frontNotifier;
    if (front.listen(Paths::home())) {
        frontNotifier = std::make_unique<QSocketNotifier>(front.fd(), QSocketNotifier::Read);
        QObject::connect(frontNotifier.get(), &QSocketNotifier::activated, &screen, [&front, &screen] {
            if (front.take() == 0) return;
            Log::info("Another start on this home: the window comes to the front");
            if (screen.windowStates() & Qt::WindowMinimized) screen.showNormal();
            screen.raise();
            screen.requestActivate();
        });
    }
    // A window that is not shown at once (started minimised) gets them all the same.
    QTimer::singleShot(3000, &screen, [&screen] { screen.startStepsAfterFirstFrame(); });

    exitSignals.deliverPending();
    status = QuitRequest::exec();
    Services::setWindowShown(false);
    RunLoop::main().detachFromQt();
    frontNotifier.reset();
    front.close();
    session.reset();
    QuitRequest::reset();
    return status;
}
