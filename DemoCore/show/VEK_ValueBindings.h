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
};

class ValueBindings {
public:
    // Binds the object's value, replacing what bound that value of that object before.
    void Bind(const ValueBinding& binding);
    void Unbind(const Object2D& object, script2d::Bound value);
    void Clear() { bindings_.clear(); }
    std::size_t Size() const { return bindings_.size(); }

    // Sets every bound value for the show time. An object whose alpha is bound is on while
    // its alpha is above 0, whatever its fader was doing.
    void Apply(const tracks::TrackStore& store, double showSeconds) const;

private:
    std::vector<ValueBinding> bindings_;
};
