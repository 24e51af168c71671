/*
 * Queues a message for the application delegate on the main run loop and drops it if no delegate
 * exists when it runs.
 */
#include "app/ShellMessages.h"

#include "Common/Globals.h"
#include "platform/foundation/RunLoop.h"

void performOnShell(std::function<void(AppDelegateInterface&)> message) {
    if (!message) return;
    RunLoop::main().performLater([message = std::move(message)] {
        if (gAppDelegate) message(*gAppDelegate);
    });
}
