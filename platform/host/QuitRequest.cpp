#include "platform/host/QuitRequest.h"

#include <QCoreApplication>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

namespace QuitRequest {
namespace {
bool gRequested = false;
bool gLooping = false;
}  // namespace

void request(const std::string& why) {
    if (!gRequested) {
        gRequested = true;
        Log::info("Quit: " + why);
        Application::shared().terminate();
    }
    // exit(), not quit(): quit() is a request that Qt drops outside its loop and that a window
    // may refuse; exit() ends the loop and the loops nested in it. Before the loop runs it would
    // be forgotten as the loop starts: exec() looks at the request instead.
    if (gLooping) QCoreApplication::exit(0);
}

bool requested() { return gRequested; }

int exec() {
    if (gRequested) return 0;
    gLooping = true;
    const int status = QCoreApplication::exec();
    gLooping = false;
    return status;
}

void reset() {
    gRequested = false;
    gLooping = false;
}

}  // namespace QuitRequest
