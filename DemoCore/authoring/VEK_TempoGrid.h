// TempoGrid: the beats and bars of the show's music, from the project's tempo (`bpm` on
// engineDEMO), for the editor's timeline lines and for snapping event times to beats.
// Beat 0 is at music time 0; a bar is four beats.
#pragma once

class TempoGrid {
public:
    static constexpr double kDefaultBpm = 120.0;   // when the project gives no tempo
    static constexpr double kLeastBpm = 20.0;
    static constexpr double kMostBpm = 400.0;
    static constexpr int kBeatsPerBar = 4;

    // A tempo outside kLeastBpm..kMostBpm (or not a number) is held at the nearer end.
    explicit TempoGrid(double bpm = kDefaultBpm);

    double Bpm() const { return bpm_; }
    double BeatSeconds() const { return 60.0 / bpm_; }
    double BeatTime(long beat) const { return double(beat) * BeatSeconds(); }
    double BarTime(long bar) const { return BeatTime(bar * kBeatsPerBar); }
    // The beat at or before a time.
    long BeatAt(double seconds) const;
    static bool IsBarBeat(long beat) { return beat % kBeatsPerBar == 0; }
    // The nearest beat's time.
    double Snap(double seconds) const;
    // Off the grid: the time kept to whole milliseconds, as the script writes it.
    static double Free(double seconds);
    double Place(double seconds, bool offGrid) const { return offGrid ? Free(seconds) : Snap(seconds); }

private:
    double bpm_;
};
