// DrawnState: what a show keeps only from the frames it draws, taken just before one frame
// is drawn: each layer's surface and capture (the trails and the radial blur draw over
// them) and each light's last visibility probe with the glow and blocklight it moved.
//
// Show time run without drawing (a jump, an edit seen again) leaves these where they
// stood, which is why a run draws the second (or two) before the frame it shows. A show
// run again to the same time that fired the same events reaching them
// (DemoEngine::firedReaching) leaves them as the kept ones: put back, the frame is the one
// the drawn run shows, without drawing those frames again.
#pragma once

#include "VEK_DemoEngine.h"
#include "layers2d/VEK_RenderTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DrawnState {
public:
    // Kept where the next frame starts from: after its PrepareFrame and before its
    // DrawFrame, or between two frames of a playing show.
    void Take(DemoEngine& demo);
    // True when the show stands where the state was taken and drew at most the frame it
    // was taken for: a frame drawn there again starts from it.
    bool StandsAt(const DemoEngine& demo) const;
    // True when the show, run again from its start to the same time, fired what the kept
    // run fired, its script and value tracks are the kept run's and no shader object draws:
    // the kept state is this run's too.
    bool FitsRunAgain(const DemoEngine& demo) const;
    // True when the show's run so far agrees with the kept run up to the earlier of the two
    // times (the same events fired before it, the same script readings and value tracks, no
    // shader object): a state kept later may still fit when the run gets there.
    bool AgreesWithRunSoFar(const DemoEngine& demo) const;
    // Puts it back (after PrepareFrame) for the frame about to be drawn; false, with
    // nothing changed, when the show's layers or lights are not the kept ones.
    bool PutBack(DemoEngine& demo);
    void Forget() { taken_ = false; }
    // This run's next frame starts from the state: a state kept by another run that fits
    // this one (FitsRunAgain) stands where the show stands now.
    void StandHere(const DemoEngine& demo);

    bool Taken() const { return taken_; }
    float At() const { return at_; }
    // True when no run of the show as it is now can fit it: the script's objects were read
    // again or the value tracks changed since it was taken.
    bool Outdated(const DemoEngine& demo) const;
    std::size_t Bytes() const;
    // The pixels a state taken now would hold: each ready layer's surface and capture.
    static std::size_t LayerBytes(DemoEngine& demo);

private:
    bool taken_ = false;
    float at_ = 0.0f;
    uint64_t framesDrawn_ = 0;   // before the frame it was taken for
    uint64_t tracksStamp_ = 0;
    uint64_t scriptReadings_ = 0;
    std::vector<DemoEngine::FiredEvent> fired_;
    RenderTarget::Kept layers_[script2d::kLayerSlots];
    std::vector<float> lights_;
};
