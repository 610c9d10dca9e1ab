/*
 * Take copies the show's state into the object, and StandsAt, FitsRunAgain and AgreesWithRunSoFar
 * compare that copy with the live engine. PutBack writes the layers and light probes back only
 * after checking that every one of them still matches. Take, StandHere and PutBack each set
 * framesDrawn_ from the engine, and StandsAt measures against that count.
 */
#include "VEK_DrawnState.h"

#include "vekEngineFW.h"

#include <algorithm>

void DrawnState::Take(DemoEngine& demo)
{
    taken_ = true;
    at_ = demo.sound.Position();
    framesDrawn_ = demo.FramesDrawn();
    tracksStamp_ = demo.valueTracks.Stamp();
    scriptReadings_ = demo.ScriptReadings();
    fired_ = demo.firedReaching;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) demo.layers[slot].Target().Keep(layers_[slot]);
    // The first call, with no buffer, gives the probe count; the second fills that many floats.
    lights_.resize(std::size_t(vekSaveLightProbes(nullptr, 0)));
    vekSaveLightProbes(lights_.data(), int(lights_.size()));
}

bool DrawnState::StandsAt(const DemoEngine& demo) const
{
    // There is one frame of slack. If the state was taken at 100 frames drawn, drawing the frame
    // it was taken for makes 101, which still stands; 102 does not.
    return taken_ && demo.sound.Position() == at_ && demo.FramesDrawn() <= framesDrawn_ + 1;
}

bool DrawnState::FitsRunAgain(const DemoEngine& demo) const
{
    // With the positions equal, the prefix check covers every event fired before at_. The size
    // check also catches events fired exactly at at_, which FiredBefore leaves out.
    return demo.sound.Position() == at_ && demo.firedReaching.size() == fired_.size() && AgreesWithRunSoFar(demo);
}

namespace {
// The events of a log fired before `time`: logs are in the order of firing, so a prefix.
std::size_t FiredBefore(const std::vector<DemoEngine::FiredEvent>& fired, float time)
{
    std::size_t count = 0;
    while (count < fired.size() && fired[count].at < time) ++count;
    return count;
}
}  // namespace

bool DrawnState::AgreesWithRunSoFar(const DemoEngine& demo) const
{
    if (!taken_ || Outdated(demo) || demo.DrawsShaderObjects()) return false;
    // The frame at a time is drawn before the events due at it fire: both logs hold only
    // what fired before the earlier time.
    const float until = std::min(demo.sound.Position(), at_);
    const std::size_t count = FiredBefore(fired_, until);
    // If the state was kept at 10 seconds and the run stands at 4, only events before 4 are
    // compared. The counts are checked first, so std::equal never reads past the run's log.
    return count == FiredBefore(demo.firedReaching, until) &&
           std::equal(fired_.begin(), fired_.begin() + std::ptrdiff_t(count), demo.firedReaching.begin());
}

bool DrawnState::Outdated(const DemoEngine& demo) const
{
    return demo.valueTracks.Stamp() != tracksStamp_ || demo.ScriptReadings() != scriptReadings_;
}

void DrawnState::StandHere(const DemoEngine& demo) { framesDrawn_ = demo.FramesDrawn(); }

std::size_t DrawnState::LayerBytes(DemoEngine& demo)
{
    std::size_t bytes = 0;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) {
        const RenderTarget& target = demo.layers[slot].Target();
        // A ready 1920 by 1080 layer adds 16,588,800 bytes; a layer that is not ready adds
        // nothing.
        if (target.IsReady()) bytes += std::size_t(target.Width()) * std::size_t(target.Height()) * 8;
    }
    return bytes;
}

std::size_t DrawnState::Bytes() const
{
    // This counts capacities, not sizes, so memory reserved beyond the held entries is included.
    std::size_t bytes = sizeof *this + fired_.capacity() * sizeof(DemoEngine::FiredEvent) + lights_.capacity() * sizeof(float);
    for (const RenderTarget::Kept& layer : layers_) bytes += layer.surface.capacity() + layer.capture.capacity();
    return bytes;
}

bool DrawnState::PutBack(DemoEngine& demo)
{
    if (!taken_ || int(lights_.size()) != vekSaveLightProbes(nullptr, 0)) return false;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) {
        const RenderTarget::Kept& kept = layers_[slot];
        const RenderTarget& target = demo.layers[slot].Target();
        // A kept width of 0 marks a layer that had no ready target when taken, and it fits only
        // while the target is still not ready.
        const bool fits = kept.width == 0 ? !target.IsReady() : target.Width() == kept.width && target.Height() == kept.height;
        if (!fits) return false;
    }
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) demo.layers[slot].Target().PutBack(layers_[slot]);
    vekLoadLightProbes(lights_.data(), int(lights_.size()));
    framesDrawn_ = demo.FramesDrawn();
    return true;
}
