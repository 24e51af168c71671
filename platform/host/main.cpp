// tallyrig: hands control to the platform with the application's delegate.
#include "platform/host/Host.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    return ApplicationMain(argc, argv, programDelegateFactory());
}
