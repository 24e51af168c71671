#pragma once
// Two-phase creation: the object is made with a trivial constructor, then its initialiser runs
// (it may call overridable operations); a failed initialiser gives nullptr.
#include <memory>
#include <utility>

// make<T>(args...): calls initWithFrame(args...) when T has one taking them, else init(args...).
template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
    auto p = std::make_shared<T>();
    bool ok;
    if constexpr (requires(T& t) { t.initWithFrame(std::forward<A>(args)...); })
        ok = p->initWithFrame(std::forward<A>(args)...);
    else
        ok = p->init(std::forward<A>(args)...);
    if (!ok) return nullptr;
    return p;
}

// makeWith<T>(&T::initWithImage, image): a named initialiser.
template <class T, class M, class... A>
std::shared_ptr<T> makeWith(M method, A&&... args) {
    auto p = std::make_shared<T>();
    if (!((*p).*method)(std::forward<A>(args)...)) return nullptr;
    return p;
}
