#pragma once
// One thread that runs a sensor's blocking read on request and hands the result to a
// callback (which posts it to the main run loop). A request while a read is still running is
// refused, so a stalled driver never piles up work. Used by the heading and pressure managers.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

template <class Sample>
class SensorWorker {
public:
    explicit SensorWorker(std::function<Sample()> read) : mRead(std::move(read)) {
        mThread = std::thread([this] { run(); });
    }
    ~SensorWorker() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mCv.notify_all();
        mThread.join();
    }
    SensorWorker(const SensorWorker&) = delete;
    SensorWorker& operator=(const SensorWorker&) = delete;

    // False when a read is already under way.
    bool request(std::function<void(Sample)> done) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mRequested || mBusy) return false;
        mRequested = true;
        mDone = std::move(done);
        mCv.notify_all();
        return true;
    }
    // Blocks until no read is asked for or running (tests then run the main loop).
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mMutex);
        mCv.wait(lock, [this] { return !mRequested && !mBusy; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mCv.wait(lock, [this] { return mStop || mRequested; });
            if (mStop) return;
            mRequested = false;
            mBusy = true;
            auto done = std::move(mDone);
            lock.unlock();
            Sample sample = mRead();
            if (done) done(std::move(sample));
            lock.lock();
            mBusy = false;
            mCv.notify_all();
        }
    }

    std::function<Sample()> mRead;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mRequested = false, mBusy = false, mStop = false;
    std::function<void(Sample)> mDone;
};
