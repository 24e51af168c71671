#pragma once
// Frames for a window on the manual clock, scheduled the way the desktop host schedules them: a
// render request runs one render at the end of the run loop's pass. Read the window's
// frameStats() to count requests and composed frames, and damage() for what the frames since
// the pump began (or since clearDamage) composed again.
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

class FramePump {
public:
    explicit FramePump(Window* w) : mState(std::make_shared<State>()) {
        mState->window = w;
        std::weak_ptr<State> weak = mState;
        w->setNeedsRenderHandler([weak] {
            auto s = weak.lock();
            if (!s || s->pending) return;
            s->pending = true;
            RunLoop::main().performAtEndOfPass([weak] {
                auto st = weak.lock();
                if (!st) return;
                st->pending = false;
                st->window->render();
                const auto& d = st->window->lastDamage();
                st->damage.insert(st->damage.end(), d.begin(), d.end());
            });
        });
        w->render();
    }
    const std::vector<Rect>& damage() const { return mState->damage; }
    void clearDamage() { mState->damage.clear(); }
    ~FramePump() {
        if (mState->window) mState->window->setNeedsRenderHandler(nullptr);
    }
    FramePump(const FramePump&) = delete;
    FramePump& operator=(const FramePump&) = delete;

private:
    struct State {
        Window* window = nullptr;
        bool pending = false;
        std::vector<Rect> damage;  // frame pixels
    };
    std::shared_ptr<State> mState;
};
