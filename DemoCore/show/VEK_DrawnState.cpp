#include "VEK_DrawnState.h"

#include "vekEngineFW.h"

void DrawnState::Take(DemoEngine& demo)
{
    taken_ = true;
    at_ = demo.sound.Position();
    framesDrawn_ = demo.FramesDrawn();
    tracksStamp_ = demo.valueTracks.Stamp();
    scriptReadings_ = demo.ScriptReadings();
    fired_ = demo.firedReaching;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) demo.layers[slot].Target().Keep(layers_[slot]);
    lights_.resize(std::size_t(vekSaveLightProbes(nullptr, 0)));
    vekSaveLightProbes(lights_.data(), int(lights_.size()));
}

bool DrawnState::StandsAt(const DemoEngine& demo) const
{
    return taken_ && demo.sound.Position() == at_ && demo.FramesDrawn() <= framesDrawn_ + 1;
}

bool DrawnState::FitsRunAgain(const DemoEngine& demo) const
{
    return taken_ && demo.sound.Position() == at_ && demo.valueTracks.Stamp() == tracksStamp_ &&
           demo.ScriptReadings() == scriptReadings_ &&
           demo.firedReaching == fired_ && !demo.DrawsShaderObjects();
}

bool DrawnState::PutBack(DemoEngine& demo)
{
    if (!taken_ || int(lights_.size()) != vekSaveLightProbes(nullptr, 0)) return false;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) {
        const RenderTarget::Kept& kept = layers_[slot];
        const RenderTarget& target = demo.layers[slot].Target();
        const bool fits = kept.width == 0 ? !target.IsReady() : target.Width() == kept.width && target.Height() == kept.height;
        if (!fits) return false;
    }
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) demo.layers[slot].Target().PutBack(layers_[slot]);
    vekLoadLightProbes(lights_.data(), int(lights_.size()));
    framesDrawn_ = demo.FramesDrawn();
    return true;
}
