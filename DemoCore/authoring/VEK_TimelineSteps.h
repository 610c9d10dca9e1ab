// TimelineSteps: where the show editor's keys take the play head and the loop region that
// brings it back while a part of the show is tuned.
#pragma once

#include <optional>
#include <vector>

// Of the times, the first after `now` (direction > 0) or the last before it (direction
// < 0); a time within a millisecond of `now` is where the play head stands, not a step.
std::optional<double> StepTime(const std::vector<double>& times, double now, int direction);

// A stretch of the show played over and over: at its out point the play head goes back to
// its in point. It loops once both points are set, apart, and the loop is switched on.
class LoopRegion {
public:
    // The in point at `seconds`; an out point before it is dropped.
    void SetIn(double seconds);
    // The out point at `seconds`; an in point after it is dropped.
    void SetOut(double seconds);
    void Toggle() { on_ = !on_; }
    void Clear() { *this = LoopRegion(); }
    bool On() const { return on_; }
    bool Loops() const { return on_ && in_ && out_; }
    std::optional<double> In() const { return in_; }
    std::optional<double> Out() const { return out_; }
    // Where the show goes when it played from `from` to `to`: the in point when it reached
    // the out point on the way; nothing otherwise. A show put past the out point by the
    // maker plays on from there, and so does one that jumped over it (more than a second
    // at once: no frame takes that long).
    std::optional<double> JumpBack(double from, double to) const;

private:
    std::optional<double> in_;
    std::optional<double> out_;
    bool on_ = false;
};
