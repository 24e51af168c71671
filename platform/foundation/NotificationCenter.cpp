/*
 * Calls named notification handlers synchronously. Each observer is a shared ObserverEntry listed
 * under its name in a registry that the center owns through a shared_ptr. The entry holds only a
 * weak_ptr back, so a token that outlives its center can still detach. ObserverToken owns the
 * entry and detaches it when removed, reassigned or destroyed. post copies the list under the
 * mutex and calls handlers outside it. The `active` flag and the `calling` count let an entry
 * removed during a call skip later deliveries while keeping its handler alive until it returns.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <map>
#include <mutex>

struct NotificationRegistry {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<ObserverEntry>>> byName;
};

struct ObserverEntry {
    std::string name;
    NotificationCenter::Handler fn;
    const void* sender = nullptr;
    bool active = true;
    int calling = 0;  // the handler is running; keep it alive until it returns
    std::weak_ptr<NotificationRegistry> registry;
};

struct NotificationCenter::Impl {
    std::shared_ptr<NotificationRegistry> registry = std::make_shared<NotificationRegistry>();
};

// Repeat calls do nothing once `active` is false. A name whose list becomes empty is erased, so
// observerCount then reports 0.
static void detachEntry(const std::shared_ptr<ObserverEntry>& e) {
    if (!e || !e->active) return;
    e->active = false;
    if (auto reg = e->registry.lock()) {
        std::lock_guard<std::mutex> lock(reg->mutex);
        auto it = reg->byName.find(e->name);
        if (it != reg->byName.end()) {
            auto& v = it->second;
            v.erase(std::remove(v.begin(), v.end(), e), v.end());
            if (v.empty()) reg->byName.erase(it);
        }
    }
    // While the handler runs, `fn` is kept and post clears it after the return; destroying the
    // std::function mid-call would destroy its captures.
    if (e->calling == 0) e->fn = nullptr;  // releases what the handler captured
}

ObserverToken::ObserverToken(ObserverToken&& o) noexcept : mEntry(std::move(o.mEntry)) {}
// Any observer this token already holds is detached before it takes the other's.
ObserverToken& ObserverToken::operator=(ObserverToken&& o) noexcept {
    if (this != &o) {
        remove();
        mEntry = std::move(o.mEntry);
    }
    return *this;
}
ObserverToken::~ObserverToken() { remove(); }

void ObserverToken::remove() {
    // The entry leaves the token before detaching, so the token reads as inactive from then on.
    auto e = std::move(mEntry);
    mEntry.reset();
    detachEntry(e);
}

bool ObserverToken::isActive() const { return mEntry && mEntry->active; }

NotificationCenter::NotificationCenter() : d(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so tokens in static objects destroyed at exit still find its registry.
    static NotificationCenter* center = new NotificationCenter();  // outlives static observers
    return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Handler fn, const void* sender) {
    auto e = std::make_shared<ObserverEntry>();
    e->name = name;
    e->fn = std::move(fn);
    e->sender = sender;
    e->registry = d->registry;
    {
        std::lock_guard<std::mutex> lock(d->registry->mutex);
        d->registry->byName[name].push_back(e);
    }
    return ObserverToken(e);
}

void NotificationCenter::post(const std::string& name, const Value& object, const void* sender,
                              const Value& userInfo) {
    Notification n;
    n.name = name;
    n.object = object;
    n.sender = sender;
    n.userInfo = userInfo;
    post(n);
}

void NotificationCenter::post(const Notification& n) {
    // A snapshot, so observers may add or remove observers while being called; a removed
    // one is skipped from then on, an added one hears the next post.
    std::vector<std::shared_ptr<ObserverEntry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(d->registry->mutex);
        auto it = d->registry->byName.find(n.name);
        // A name with no observers returns without copying anything.
        if (it == d->registry->byName.end()) return;
        snapshot = it->second;
    }
    for (const auto& e : snapshot) {
        // Skips entries removed after the snapshot was taken, including those removed by an
        // earlier handler in this same post.
        if (!e->active || !e->fn) continue;
        // An entry with a null sender matches every post; otherwise only posts from the same
        // pointer.
        if (e->sender && e->sender != n.sender) continue;
        ++e->calling;
        e->fn(n);
        --e->calling;
        // Finishes what detachEntry put off when the entry was removed during its own call.
        if (!e->active && e->calling == 0) e->fn = nullptr;
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(d->registry->mutex);
    auto it = d->registry->byName.find(name);
    return it == d->registry->byName.end() ? 0 : it->second.size();
}

void NotificationCenter::removeAll() {
    std::map<std::string, std::vector<std::shared_ptr<ObserverEntry>>> all;
    {
        std::lock_guard<std::mutex> lock(d->registry->mutex);
        // The swap empties the registry under the lock; the entries are deactivated outside it.
        // Tokens that still hold those entries later find them inactive, and their remove does
        // nothing.
        all.swap(d->registry->byName);
    }
    for (auto& kv : all)
        for (auto& e : kv.second) {
            e->active = false;
            if (e->calling == 0) e->fn = nullptr;
        }
}
