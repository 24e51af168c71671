#pragma once
// SIGINT, SIGTERM and SIGHUP: the torch goes dark at once (from the handler, for an LED this
// process writes itself), then the program ends in order on its main loop when it has one
// (the application terminates: settings saved, an LED reached through logind switched off).
// Without an orderly exit, or at a second signal, the signal's default action follows.
#include <functional>

class ExitSignals {
public:
    // `orderlyExit` runs on the Qt main loop (empty: no orderly exit).
    explicit ExitSignals(std::function<void()> orderlyExit = {});
    ~ExitSignals();  // the previous handlers back
    // Runs the orderly exit now when a signal came since (before the main loop runs, which
    // would otherwise run it); true then.
    bool deliverPending();
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    struct Impl;

private:
    Impl* d;
};
