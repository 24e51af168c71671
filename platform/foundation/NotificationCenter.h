#pragma once
// Named notifications, posted synchronously to every observer of the name.
// An observer is held by an ObserverToken: destroying the token removes it, so a destroyed
// object is never called. Observers added or removed during a post take effect safely.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/foundation/Value.h"

struct Notification {
    std::string name;
    Value object;                  // the notification's data ("object" in the design)
    const void* sender = nullptr;  // who posted it, when that matters (e.g. the device)
    Value userInfo;
};

class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&&) noexcept;
    ObserverToken& operator=(ObserverToken&&) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();
    void remove();
    bool isActive() const;
private:
    friend class NotificationCenter;
    explicit ObserverToken(std::shared_ptr<struct ObserverEntry> e) : mEntry(std::move(e)) {}
    std::shared_ptr<struct ObserverEntry> mEntry;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    static NotificationCenter& defaultCenter();

    // Observes `name` (any sender when `sender` is null).
    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler fn,
                                            const void* sender = nullptr);
    void post(const std::string& name, const Value& object = Value(), const void* sender = nullptr,
              const Value& userInfo = Value());
    void post(const Notification& n);

    size_t observerCount(const std::string& name) const;
    void removeAll();  // tests

    struct Impl;
    NotificationCenter();
    ~NotificationCenter();
private:
    std::unique_ptr<Impl> d;
};

// Keeps a view's or controller's observers; clear() or destruction removes them all
// (the design's "removeObserver:self").
class ObserverBag {
public:
    void add(ObserverToken t) { mTokens.push_back(std::move(t)); }
    void observe(const std::string& name, NotificationCenter::Handler fn, const void* sender = nullptr) {
        mTokens.push_back(NotificationCenter::defaultCenter().addObserver(name, std::move(fn), sender));
    }
    void clear() { mTokens.clear(); }
    bool empty() const { return mTokens.empty(); }
private:
    std::vector<ObserverToken> mTokens;
};
