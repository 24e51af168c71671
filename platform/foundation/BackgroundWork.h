#pragma once
// Work that runs off the main thread (camera stills, crops, photo saves) and hands its result
// back on the main run loop. Every job is counted until its result has been posted, so the
// headless driver can wait for them before it lets clock time pass: a script's `wait` never
// races a worker.
#include <functional>

namespace BackgroundWork {
// Runs `work` on a new thread; `deliver` (may be empty) then runs on the main run loop.
void run(std::function<void()> work, std::function<void()> deliver = {});
// Counts a job that some other thread (a capture framework's) will finish with finished().
void begin();
void finished();
// Blocks until every counted job has posted its result (tests and the script driver).
void waitForAll();
// Jobs not yet delivered to the main loop's queue.
int pending();
}  // namespace BackgroundWork
