/*
 * Holds value bindings and radial bindings, and Apply writes each bound value for a show time: the
 * track's value from the store, or the fixed number when the track is kNoTrack. Bind and
 * BindRadial first remove any earlier binding of the same target. After them one binding is left
 * per object, value and uniform index, or per layer for radials.
 */
#include "VEK_ValueBindings.h"

#include <algorithm>

namespace {
using script2d::Bound;

void Set(const ValueBinding& binding, float value)
{
    Object2D& object = *binding.object;
    switch (binding.value) {
    case Bound::red: object.red = value; break;
    case Bound::green: object.green = value; break;
    case Bound::blue: object.blue = value; break;
    case Bound::alpha:
        // The fader stays finished, so its update ticks leave the alpha alone.
        object.alpha = value;
        // An alpha above 0 turns the object on, and 0 or below turns it off, so a track falling to
        // 0 hides the object.
        object.active = value > 0.0f;
        object.finished = true;
        object.phase = 0;
        if (binding.enabled) *binding.enabled = 1;
        break;
    case Bound::blur: object.Target().blur = value; break;
    case Bound::strength: object.Target().strength = value; break;
    case Bound::uniform:
        // A uniform binding on an object without a shader sets nothing.
        if (object.shader) object.shader->SetValue(binding.uniform, value);
        break;
    }
}
}  // namespace

void ValueBindings::Bind(const ValueBinding& binding)
{
    // The uniform index is part of the match, so two uniforms of one shader object can be bound at
    // once.
    Unbind(*binding.object, binding.value, binding.uniform);
    bindings_.push_back(binding);
}

void ValueBindings::Unbind(const Object2D& object, script2d::Bound value, int uniform)
{
    std::erase_if(bindings_,
                  [&](const ValueBinding& b) { return b.object == &object && b.value == value && b.uniform == uniform; });
}

void ValueBindings::BindRadial(const RadialBinding& binding)
{
    UnbindRadial(*binding.layer);
    radials_.push_back(binding);
}

void ValueBindings::UnbindRadial(const Object2D& layer)
{
    std::erase_if(radials_, [&](const RadialBinding& b) { return b.layer == &layer; });
}

void ValueBindings::Apply(const tracks::TrackStore& store, double showSeconds) const
{
    auto value = [&](int track, float fixed) {
        // Fixed values ignore the time; tracked ones are read at showSeconds for every binding
        // alike.
        return track == tracks::TrackStore::kNoTrack ? fixed : store.Value(track, showSeconds);
    };
    for (const ValueBinding& binding : bindings_) Set(binding, value(binding.track, binding.fixed));
    for (const RadialBinding& radial : radials_)
        radial.layer->Target().SetRadial(value(radial.highTrack, radial.high), value(radial.lowTrack, radial.low),
                                         radial.passes);
}
