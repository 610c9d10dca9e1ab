// Steps of a fixed length of show time (60 a second) that fall due between two looks, so
// that what moves once per frame at 60 frames a second (particles, a layer's trails
// darkening, the interactive keys acting) moves at the same show times however many frames
// are drawn: several steps at once when frames are far apart, none when they come quicker,
// and as many while the show runs unseen.
#pragma once

#include <cmath>
#include <cstdint>

class StepClock {
public:
    static constexpr int kStepsPerSecond = 60;

    // The steps due at `seconds` since the last look, at most maxSteps (a longer gap, a
    // scene left unused for a while, is not made up). The first look after Restart counts
    // one step: the frame it is made for.
    int Due(double seconds, int maxSteps)
    {
        return DueAtStep(static_cast<int64_t>(std::floor(seconds * kStepsPerSecond)), maxSteps);
    }
    // The same for a reading of a clock that counts `perSecond` a second, in steps from
    // the reading given to Anchor: counted in whole numbers, so that the steps fall at the
    // same distances from the anchor wherever on the clock it lies.
    int DueAt(int64_t reading, int64_t perSecond, int maxSteps)
    {
        const __int128 sinceAnchor = static_cast<__int128>(reading - anchor_) * kStepsPerSecond;
        const __int128 whole = perSecond > 0 ? sinceAnchor / perSecond : 0;
        // Division rounds towards zero; a reading before the anchor counts down from it.
        const bool below = perSecond > 0 && sinceAnchor < 0 && whole * perSecond != sinceAnchor;
        return DueAtStep(static_cast<int64_t>(whole) - (below ? 1 : 0), maxSteps);
    }
    // Counts the step index `seconds` falls in as looked at, without running anything.
    void Set(double seconds)
    {
        started_ = true;
        last_ = static_cast<int64_t>(std::floor(seconds * kStepsPerSecond));
    }
    void Restart() { started_ = false; }
    // Steps are counted from this clock reading on (see DueAt); the next look counts one.
    void Anchor(int64_t reading)
    {
        anchor_ = reading;
        started_ = false;
    }
    // Looks on from where another clock last looked, its steps counted from this clock's
    // own anchor: a run of the same show time anchored elsewhere on the clock goes on from
    // the run that other clock counted.
    void ContinueFrom(const StepClock& other)
    {
        started_ = other.started_;
        last_ = other.last_;
    }
    // The index of the step looked at last (steps counted from time 0).
    int64_t Index() const { return last_; }

private:
    int DueAtStep(int64_t index, int maxSteps)
    {
        if (!started_) {
            started_ = true;
            last_ = index;
            return 1;
        }
        const int64_t due = index - last_;
        last_ = index;   // also when time went back (a rewound show): count on from there
        if (due <= 0) return 0;
        return due > maxSteps ? maxSteps : static_cast<int>(due);
    }

    bool started_ = false;
    int64_t last_ = 0;
    int64_t anchor_ = 0;
};
