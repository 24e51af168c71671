/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that switches the torch off at once. It then
 * either wakes the Qt main loop through a non-blocking pipe or falls back to the signal's default
 * action. The handler and the object share the pipe's write end and an exiting flag through
 * atomics. The notifier reads the pipe and runs the orderly exit, and the destructor puts the
 * previous handlers back.
 */
#include "platform/host/ExitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> gWakeFd{-1};
std::atomic<bool> gExiting{false};

void onSignal(int sig) {
    Torch::emergencyOff();
    const int fd = gWakeFd.load();
    // exchange lets only the first signal through the pipe; a later one, or one arriving with no
    // pipe, gets the default action by re-raising.
    if (fd >= 0 && !gExiting.exchange(true)) {
        const char c = static_cast<char>(sig);
        (void)!::write(fd, &c, 1);
        return;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

struct ExitSignals::Impl {
    std::function<void()> exit;
    int pipe[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    struct sigaction previous[3] {};

    // The orderly exit, when a signal came: true then.
    bool deliver() {
        char c = 0;
        bool any = false;
        while (pipe[0] >= 0 && ::read(pipe[0], &c, 1) > 0) any = true;
        if (!any) return false;
        Log::infof("Signal %d: ending the program", static_cast<int>(c));
        if (exit) exit();
        return true;
    }
};

ExitSignals::ExitSignals(std::function<void()> orderlyExit) : d(new Impl) {
    d->exit = std::move(orderlyExit);
    gExiting = false;
    if (d->exit && ::pipe2(d->pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        d->notifier = new QSocketNotifier(d->pipe[0], QSocketNotifier::Read);
        Impl* impl = d;
        QObject::connect(d->notifier, &QSocketNotifier::activated, [impl] { impl->deliver(); });
        // The write end is published last, once the notifier is connected.
        gWakeFd = d->pipe[1];
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &d->previous[i]);
}

bool ExitSignals::deliverPending() { return d->deliver(); }

ExitSignals::~ExitSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &d->previous[i], nullptr);
    gWakeFd = -1;
    delete d->notifier;
    for (int fd : d->pipe)
        if (fd >= 0) ::close(fd);
    delete d;
}
