// The timers screen with nine running rows: one second of the manual clock (a hundred polls of
// each engine, every LED update) with a composite of the window 60 times, as the screen is shown;
// and the same second without composites. The 4.7-inch phone (TIMERS_BENCH_DEVICE to change)
// holds eight rows, the most of any screen: every row runs.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "Common/Globals.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "time/Timer/TimerView.h"

namespace {

struct Program {
    std::string home;
    std::unique_ptr<HostSession> session;
    TimerView* view = nullptr;
    Window* window = nullptr;

    Program() {
        home = (std::filesystem::temp_directory_path() / "tallyrig-timers-bench").string();
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/Documents");
        Files::writeAtomically(home + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>7</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.home = home;
        config.bundle = TALLYRIG_BUNDLE_DIR;
        config.device = std::getenv("TIMERS_BENCH_DEVICE") ? std::getenv("TIMERS_BENCH_DEVICE") : "iphone6";
        session = launch(config, makeTallyrigAppDelegate);
        if (!session) std::abort();
        session->run("wait 2");
        session->run("tap-view img=menu_ok_button.png");
        session->run("wait 3");
        auto* app = dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get());
        view = app ? dynamic_cast<TimerView*>(app->toolView(kToolTimers)) : nullptr;
        window = app ? app->getMainWindow() : nullptr;
        if (!view || !window) std::abort();
        // Every row runs (at most nine), each for a day.
        for (int i = 0; i < std::min(9, view->cellCount()); ++i) {
            TimerCell* c = view->cell(i);
            c->timer()->setTimeInterval(86400);
            c->onStartStop();
        }
        window->render();
    }
    ~Program() {
        session.reset();
        std::filesystem::remove_all(home);
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_NineRunningRowsForOneSecond(benchmark::State& state) {
    Program& p = program();
    state.counters["rows"] = std::min(9, p.view->cellCount());
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            RunLoop::main().runFor(1.0 / 60);
            p.window->render();
        }
    }
}
BENCHMARK(BM_NineRunningRowsForOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows' own share: the same second of polls and readout updates, with no composite.
void BM_NineRunningRowsWithoutComposites(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state) RunLoop::main().runFor(1.0);
    p.window->render();
}
BENCHMARK(BM_NineRunningRowsWithoutComposites)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
