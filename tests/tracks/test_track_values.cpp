// What a track gives between its keys: each interpolation against values worked out by
// hand, at the keys, between them, before the first and after the last; and the show time
// of a row.
#include "tracks/VEK_TrackStore.h"

#include <gtest/gtest.h>

namespace {

using tracks::Interpolation;
using tracks::TrackStore;

// Keys at rows 8 (value 2) and 16 (value 10): the first key's interpolation shapes the way.
TEST(TrackValues, EachInterpolationBetweenTwoKeys)
{
    const struct {
        Interpolation mode;
        double row;
        float expected;
    } cases[] = {
        // Before the first key and on it: the first value.
        {Interpolation::linear, -5.0, 2.0f},
        {Interpolation::linear, 0.0, 2.0f},
        {Interpolation::linear, 8.0, 2.0f},
        // Step holds up to the next key.
        {Interpolation::step, 12.0, 2.0f},
        {Interpolation::step, 15.999, 2.0f},
        // Linear: 2 + 8t. t = 0.25 at row 10, 0.5 at 12, 0.75 at 14.
        {Interpolation::linear, 10.0, 4.0f},
        {Interpolation::linear, 12.0, 6.0f},
        {Interpolation::linear, 14.0, 8.0f},
        // Smooth: 2 + 8 t t (3 - 2t). t = 0.25: 0.15625 -> 3.25; 0.5 -> 6; 0.75: 0.84375 -> 8.75.
        {Interpolation::smooth, 10.0, 3.25f},
        {Interpolation::smooth, 12.0, 6.0f},
        {Interpolation::smooth, 14.0, 8.75f},
        // Ramp: 2 + 8 t t. t = 0.25 -> 2.5; 0.5 -> 4; 0.75 -> 6.5.
        {Interpolation::ramp, 10.0, 2.5f},
        {Interpolation::ramp, 12.0, 4.0f},
        {Interpolation::ramp, 14.0, 6.5f},
        // On the second key and after it: the last value, whatever the mode.
        {Interpolation::step, 16.0, 10.0f},
        {Interpolation::smooth, 16.0, 10.0f},
        {Interpolation::ramp, 400.0, 10.0f},
    };
    for (const auto& c : cases) {
        TrackStore store;
        const int track = store.AddTrack("t");
        store.SetKey(track, 16, 10.0f, Interpolation::step);
        store.SetKey(track, 8, 2.0f, c.mode);
        EXPECT_FLOAT_EQ(store.ValueAtRow(track, c.row), c.expected)
            << "interpolation " << int(c.mode) << " at row " << c.row;
    }
}

// Several keys: each stretch takes the interpolation of the key that starts it.
TEST(TrackValues, EachStretchFollowsItsOwnKey)
{
    TrackStore store;
    const int track = store.AddTrack("pulse");
    store.SetKey(track, 0, 0.0f, Interpolation::linear);    // 0 -> 4 over rows 0..4
    store.SetKey(track, 4, 4.0f, Interpolation::ramp);      // 4 -> 0 over rows 4..8
    store.SetKey(track, 8, 0.0f, Interpolation::step);
    store.SetKey(track, 12, -1.0f, Interpolation::smooth);  // the last key: held after
    const struct {
        double row;
        float expected;
    } cases[] = {
        {1.0, 1.0f}, {4.0, 4.0f}, {6.0, 4.0f - 4.0f * 0.25f}, {7.0, 4.0f - 4.0f * 0.5625f}, {10.0, 0.0f},
        {12.0, -1.0f}, {13.0, -1.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(store.ValueAtRow(track, c.row), c.expected) << "row " << c.row;
}

TEST(TrackValues, KeysAreSetReplacedAndDeletedByRow)
{
    TrackStore store;
    const int track = store.AddTrack("a");
    EXPECT_EQ(store.ValueAtRow(track, 3.0), 0.0f);   // no keys: 0
    store.MarkSaved();
    store.SetKey(track, 10, 1.0f, Interpolation::step);
    store.SetKey(track, 2, 5.0f, Interpolation::step);
    store.SetKey(track, 10, 7.0f, Interpolation::linear);   // replaces, does not add
    ASSERT_EQ(store.At(track).Keys().size(), 2u);
    EXPECT_EQ(store.At(track).Keys()[0].row, 2);
    EXPECT_EQ(store.At(track).Keys()[1], (tracks::Key{10, 7.0f, Interpolation::linear}));
    EXPECT_TRUE(store.DeleteKey(track, 2));
    EXPECT_FALSE(store.DeleteKey(track, 2));
    EXPECT_FALSE(store.DeleteKey(track, 11));
    EXPECT_TRUE(store.Edited());
    store.MarkSaved();
    EXPECT_FALSE(store.DeleteKey(track, 11));
    EXPECT_FALSE(store.Edited());   // a delete that finds nothing is no edit
    EXPECT_EQ(store.ValueAtRow(track, 0.0), 7.0f);
    // Indices outside the store change nothing and read 0.
    EXPECT_FALSE(store.SetKey(1, 0, 1.0f, Interpolation::step));
    EXPECT_FALSE(store.SetKey(-1, 0, 1.0f, Interpolation::step));
    EXPECT_EQ(store.ValueAtRow(5, 0.0), 0.0f);
}

TEST(TrackValues, TracksAreFoundByNameAndOnlyAdded)
{
    TrackStore store;
    EXPECT_EQ(store.TrackIndex("fog"), TrackStore::kNoTrack);
    EXPECT_EQ(store.AddTrack("fog"), 0);
    EXPECT_EQ(store.AddTrack("light:pulse"), 1);
    EXPECT_EQ(store.AddTrack("fog"), 0);
    EXPECT_EQ(store.TrackIndex("light:pulse"), 1);
    EXPECT_EQ(store.TrackIndex("Fog"), TrackStore::kNoTrack);   // names are exact
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"fog", "light:pulse"}));
}

// rows per second = bpm / 60 * rows per beat.
TEST(TrackValues, ShowTimeIsRowsOfTheTempo)
{
    const struct {
        double bpm;
        int rowsPerBeat;
        double seconds;
        double row;
    } cases[] = {
        {120.0, 8, 1.0, 16.0},   // the defaults
        {120.0, 8, 0.5, 8.0},
        {90.0, 4, 2.0, 12.0},
        {174.0, 8, 10.0, 232.0},
        {60.0, 1, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        tracks::RowClock clock{c.bpm, c.rowsPerBeat};
        EXPECT_DOUBLE_EQ(clock.Row(c.seconds), c.row);
        EXPECT_DOUBLE_EQ(clock.Seconds(c.row), c.seconds);
    }
    TrackStore store;
    store.clock = {90.0, 4};   // 6 rows a second
    const int track = store.AddTrack("x");
    store.SetKey(track, 0, 0.0f, Interpolation::linear);
    store.SetKey(track, 12, 24.0f, Interpolation::step);
    EXPECT_FLOAT_EQ(store.Value(track, 1.0), 12.0f);   // row 6, halfway
    EXPECT_FLOAT_EQ(store.Value(track, 1.5), 18.0f);   // row 9
}

}  // namespace
