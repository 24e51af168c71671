#include "platform/devices/LocationManager.h"

#include <algorithm>
#include <cmath>

// One thread per manager with a slow magnetometer: the main loop's tick asks for a read, the
// thread does it and posts the reading back. A tick while a read is still running is skipped,
// so a stalled driver never piles up work.
struct LocationManager::Worker {
    explicit Worker(std::shared_ptr<MagnetometerBackend> backend) : backend(std::move(backend)) {
        thread = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
        thread.join();
    }
    // False when a read is already under way.
    bool request(std::function<void(std::optional<MagneticField>)> done) {
        std::lock_guard<std::mutex> lock(m);
        if (requested || busy) return false;
        requested = true;
        onDone = std::move(done);
        cv.notify_all();
        return true;
    }
    void waitIdle() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return !requested && !busy; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return stop || requested; });
            if (stop) return;
            requested = false;
            busy = true;
            auto done = std::move(onDone);
            lock.unlock();
            std::optional<MagneticField> field = backend->read();
            if (done) done(field);
            lock.lock();
            busy = false;
            cv.notify_all();
        }
    }

    std::shared_ptr<MagnetometerBackend> backend;
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool requested = false, busy = false, stop = false;
    std::function<void(std::optional<MagneticField>)> onDone;
};

LocationManager::LocationManager() : LocationManager(makeMagnetometerBackend()) {}

LocationManager::LocationManager(std::shared_ptr<MagnetometerBackend> magnetometer)
    : mMagnetometer(magnetometer ? std::move(magnetometer) : std::make_shared<AbsentMagnetometer>()) {}

LocationManager::~LocationManager() {
    stopUpdatingHeading();
    mWorker.reset();  // joins a read in flight; its post then finds the manager gone
}

bool LocationManager::headingAvailable() { return makeMagnetometerBackend()->isAvailable(); }

void LocationManager::setHeadingInterval(double seconds) {
    if (std::isnan(seconds)) return;
    const double v = std::clamp(seconds, 0.01, 1.0);
    if (v == mInterval) return;
    mInterval = v;
    if (mUpdating) schedule();
}

void LocationManager::startUpdatingHeading() {
    if (mUpdating || !mMagnetometer->isAvailable()) return;
    mUpdating = true;
    if (mMagnetometer->readsSlowly() && !mWorker) mWorker = std::make_unique<Worker>(mMagnetometer);
    schedule();
}

void LocationManager::stopUpdatingHeading() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mUpdating = false;
}

void LocationManager::waitForPendingReads() {
    if (mWorker) mWorker->waitIdle();
}

void LocationManager::schedule() {
    if (mTimer) mTimer->invalidate();
    // The timer must not keep the manager alive: the destructor invalidates it.
    LocationManager* self = this;
    mTimer = Timer::scheduled(mInterval, true, [self](Timer&) { self->tick(); }, RunLoopMode::Common);
}

void LocationManager::tick() {
    const double now = RunLoop::main().now();
    if (!mWorker) {
        deliver(mMagnetometer->read(), now);
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    LocationManager* self = this;
    mWorker->request([alive, self, now](std::optional<MagneticField> field) {
        RunLoop::main().post([alive, self, now, field] {
            // The manager lives and dies on the main thread, as this does.
            if (alive.lock() && self->mUpdating) self->deliver(field, now);
        });
    });
}

void LocationManager::deliver(const std::optional<MagneticField>& field, double timestamp) {
    if (!field || !std::isfinite(field->x) || !std::isfinite(field->y) || !std::isfinite(field->z)) return;
    mHeading.x = field->x;
    mHeading.y = field->y;
    mHeading.z = field->z;
    mHeading.timestamp = timestamp;
    mHasHeading = true;
    if (mDelegate) {
        const Heading copy = mHeading;
        mDelegate->locationManagerDidUpdateHeading(*this, copy);
    }
}
