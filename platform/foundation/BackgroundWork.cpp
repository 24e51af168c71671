/*
 * Counts jobs in flight under one mutex so waitForAll can block until the count is back to zero.
 * run brackets a detached thread with begin() and finished(), while other threads pair the two
 * calls themselves.
 */
#include "platform/foundation/BackgroundWork.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace {
std::mutex gMutex;
std::condition_variable gIdle;
int gPending = 0;
}  // namespace

namespace BackgroundWork {

void begin() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gPending;
}

void finished() {
    std::lock_guard<std::mutex> lock(gMutex);
    // A finished() without a matching begin() leaves the count at zero rather than negative. Every
    // waiter wakes and rechecks the count.
    if (gPending > 0) --gPending;
    gIdle.notify_all();
}

void run(std::function<void()> work, std::function<void()> deliver) {
    begin();
    std::thread([work = std::move(work), deliver = std::move(deliver)]() mutable {
        if (work) work();
        // Posted before the count drops, so a waiter finds the result queued.
        if (deliver) RunLoop::main().post(std::move(deliver));
        finished();
    }).detach();
}

void waitForAll() {
    std::unique_lock<std::mutex> lock(gMutex);
    gIdle.wait(lock, [] { return gPending == 0; });
}

int pending() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPending;
}

}  // namespace BackgroundWork
