// The values of the 2D objects that follow value tracks (or a fixed value that stands in
// for their fader): evaluated once per drawn frame at that frame's show time, so a start
// time, a jump, a recording and a live run show the same values at the same time.
#pragma once

#include "layers2d/VEK_2D_Script.h"
#include "layers2d/VEK_Object2D.h"
#include "tracks/VEK_TrackStore.h"

#include <vector>

struct ValueBinding {
    Object2D* object = nullptr;
    unsigned char* enabled = nullptr;   // the object's enable byte, for a driven alpha; may be null
    script2d::Bound value = script2d::Bound::red;
    int track = tracks::TrackStore::kNoTrack;   // kNoTrack: the fixed value
    float fixed = 0.0f;
    int uniform = -1;   // Bound::uniform: the index of the shader object's value
};

// A layer's radial blur whose alphas (the first pass's and the last's) follow tracks.
struct RadialBinding {
    Object2D* layer = nullptr;
    int highTrack = tracks::TrackStore::kNoTrack, lowTrack = tracks::TrackStore::kNoTrack;   // kNoTrack: the number
    float high = 0.0f, low = 0.0f;
    int passes = 0;
};

class ValueBindings {
public:
    // Binds the object's value, replacing what bound that value of that object before.
    void Bind(const ValueBinding& binding);
    void Unbind(const Object2D& object, script2d::Bound value, int uniform = -1);
    // The layer's radial blur follows the binding, replacing the one it had.
    void BindRadial(const RadialBinding& binding);
    void UnbindRadial(const Object2D& layer);
    void Clear()
    {
        bindings_.clear();
        radials_.clear();
    }

    // Sets every bound value for the show time. An object whose alpha is bound is on while
    // its alpha is above 0, whatever its fader was doing.
    void Apply(const tracks::TrackStore& store, double showSeconds) const;

private:
    std::vector<ValueBinding> bindings_;
    std::vector<RadialBinding> radials_;
};
