/*
 * Opens the library once, when it is constructed, and looks symbols up by name. complete() closes
 * it and logs when a bind found a function missing; an open library with every function bound
 * stays loaded.
 */
#include "platform/foundation/SystemLibrary.h"

#include <dlfcn.h>

#include "platform/foundation/Log.h"

SystemLibrary::SystemLibrary(const char* file, const char* subject, const char* without)
    : mFile(file), mSubject(subject), mWithout(without) {
    // RTLD_NOW resolves every symbol the library itself needs while opening it, so unresolvable
    // dependencies fail here rather than at a later call.
    mHandle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* why = dlerror();
        Log::printf("%s: %s cannot be loaded (%s); %s", subject, file, why ? why : "unknown error", without);
    }
}

void* SystemLibrary::lookUp(const char* symbol) const { return dlsym(mHandle, symbol); }

bool SystemLibrary::complete() {
    if (!mHandle) return false;
    if (!mMissing) return true;  // kept loaded to the end: what it made may still be in use
    Log::printf("%s: %s lacks a function this program needs; %s", mSubject, mFile, mWithout);
    dlclose(mHandle);
    mHandle = nullptr;
    return false;
}
