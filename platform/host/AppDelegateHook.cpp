#include "platform/host/AppDelegateHook.h"

#include "platform/host/DemoScreen.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"

// Weak here only: the definition in the application (when linked) is an ordinary one.
extern std::shared_ptr<ApplicationDelegate> makeTallyrigAppDelegate() __attribute__((weak));

DelegateFactory programDelegateFactory() {
    if (makeTallyrigAppDelegate) return makeTallyrigAppDelegate;
    return makeDemoDelegate;
}
