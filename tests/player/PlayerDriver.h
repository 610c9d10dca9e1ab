// A PlayerObserver that calls a function for every presented frame: tests drive the player
// running in their own process frame by frame (keys, an editor's bytes, pixels read back).
#pragma once

#include "shell/VEK_Player.h"

#include <cstdint>
#include <functional>

class DemoEngine;

class PlayerDriver : public PlayerObserver {
public:
    explicit PlayerDriver(std::function<void(const DemoEngine&, uint64_t)> step) : step_(std::move(step)) {}
    void FrameReady(const DemoEngine& demo, uint64_t frame) override { step_(demo, frame); }

private:
    std::function<void(const DemoEngine&, uint64_t)> step_;
};
