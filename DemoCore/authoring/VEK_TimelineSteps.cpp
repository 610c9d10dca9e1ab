/*
 * Finds the nearest time one step ahead of or behind the play head, and keeps a loop region whose
 * in and out points never cross within a millisecond.
 */
#include "VEK_TimelineSteps.h"

namespace {
constexpr double kSameTime = 0.001;
constexpr double kLongestPlayedStep = 1.0;
}  // namespace

std::optional<double> StepTime(const std::vector<double>& times, double now, int direction)
{
    std::optional<double> best;
    for (const double time : times) {
        // The millisecond margin keeps the play head from stepping onto the time it already stands
        // on.
        const bool ahead = direction > 0 ? time > now + kSameTime : time < now - kSameTime;
        if (!ahead) continue;
        if (!best || (direction > 0 ? time < *best : time > *best)) best = time;
    }
    return best;
}

void LoopRegion::SetIn(double seconds)
{
    in_ = seconds;
    // An out point at or within a millisecond after the new in point is dropped, so the loop never
    // has zero or negative length.
    if (out_ && *out_ <= seconds + kSameTime) out_.reset();
}

void LoopRegion::SetOut(double seconds)
{
    out_ = seconds;
    if (in_ && *in_ >= seconds - kSameTime) in_.reset();
}

std::optional<double> LoopRegion::JumpBack(double from, double to) const
{
    // Returns nothing when the frame started at or past the out point, ended before it, or spans
    // more than a second.
    if (!Loops() || from >= *out_ || to < *out_ || to - from > kLongestPlayedStep) return std::nullopt;
    return in_;
}
