// Drives the player running in the test's own process, frame by frame: keys posted as a
// maker presses them, and a function called for every presented frame (it reads pixels,
// presses keys, talks to a peer) that returns false to end the show.
#pragma once

#include "shell/VEK_Player.h"
#include "vekPlatform.h"

#include <cstdint>
#include <functional>

class DemoEngine;

// Presses and releases a key; the loop sees the press when it next looks for messages.
inline void PressKey(int key)
{
    plat::PostKey(key, true);
    plat::PostKey(key, false);
}

// The key pressed while a modifier (Shift, Ctrl) is held.
inline void PressKeyWith(int modifier, int key)
{
    plat::PostKey(modifier, true);
    PressKey(key);
    plat::PostKey(modifier, false);
}

class PlayerDriver : public PlayerObserver {
public:
    explicit PlayerDriver(std::function<bool(const DemoEngine&, uint64_t)> step) : step_(std::move(step)) {}
    void FrameReady(const DemoEngine& demo, uint64_t frame) override
    {
        if (!ended_ && !step_(demo, frame)) {
            ended_ = true;
            plat::PostQuit();
        }
    }

private:
    std::function<bool(const DemoEngine&, uint64_t)> step_;
    bool ended_ = false;
};
