// Sampled node animation: the "*TM_ANIMATION" blocks of a node and their tracks.
#include "VEK_AseSections.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace aseimport {
using scenefile::AxisAngle;

// Returns the first "*TM_ANIMATION" block at the cursor's level whose "*NODE_NAME" equals nodeName
// and whose contents are not empty. A block without "*NODE_NAME" counts as named "", so it can
// match only an empty nodeName.
bool FindNodeAnimation(const AseText& text, Span span, const std::string& nodeName, Span& animation)
{
    Cursor cursor(text, span);
    while (cursor.findAtLevel("*TM_ANIMATION")) {
        const Span inside = cursor.block();
        Cursor block(text, inside);
        const std::string name = block.find("*NODE_NAME") ? block.quoted() : std::string();
        if (name == nodeName && !inside.empty()) {
            animation = inside;
            return true;
        }
    }
    return false;
}

bool FindTrack(const AseText& text, Span animation, std::string_view trackKeyword, Span& track)
{
    Cursor cursor(text, animation);
    while (cursor.findAtLevel(trackKeyword)) {
        const std::size_t at = cursor.position();
        track = cursor.block();
        // If the cursor did not move, no block followed this keyword, so the search goes on to the
        // keyword's next occurrence.
        if (cursor.position() != at) return true;
    }
    return false;
}

std::vector<TimedSample<scenefile::Vec3>> ReadVectorSamples(const AseText& text, Span track,
                                                            std::string_view sampleKeyword)
{
    std::vector<TimedSample<scenefile::Vec3>> samples;
    ForEachEntry(text, track, sampleKeyword, SIZE_MAX, [&](Cursor& cursor, long long time) {
        // a scale sample's axis and angle are not kept
        samples.push_back({time, ReadVec3(cursor)});
    });
    return samples;
}

std::vector<TimedSample<scenefile::AxisAngle>> ReadRotationSamples(const AseText& text, Span track)
{
    std::vector<TimedSample<scenefile::AxisAngle>> samples;
    ForEachEntry(text, track, "CONTROL_ROT_SAMPLE", SIZE_MAX, [&](Cursor& cursor, long long time) {
        // The axis and the angle are kept raw. OrientationEveryFrame turns them into orientations,
        // each relative to the sample before it.
        scenefile::AxisAngle value;
        value.x = cursor.real();
        value.y = cursor.real();
        value.z = cursor.real();
        value.angle = cursor.real();
        samples.push_back({time, value});
    });
    return samples;
}

namespace {
template <typename Value>
void SortByTime(std::vector<TimedSample<Value>>& samples)
{
    // A stable sort keeps samples with equal times in file order. Interpolated's scan then passes
    // all of them, so the last one in the file gives the value.
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}
}  // namespace

namespace {
// One value per frame from samples sorted by time. Exporters write a sample every few
// frames and leave out samples whose value did not change, so the step between samples is
// the smallest gap: across a longer gap the value holds until one step before the next
// sample and then moves to it, as it did in the artist's tool. Before the first sample:
// rest.
template <typename Value, typename Blend>
std::vector<Value> Interpolated(const std::vector<TimedSample<Value>>& samples, const FrameRange& frames,
                                const Value& rest, Blend blend)
{
    // The smallest positive gap between times. Equal times are skipped. With fewer than two
    // distinct times, step stays LLONG_MAX, but then every frame falls before the first sample or
    // at or after the last, so the blending branch never uses it.
    long long step = LLONG_MAX;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i].time > samples[i - 1].time) step = std::min(step, samples[i].time - samples[i - 1].time);
    std::vector<Value> keys;
    keys.reserve(frames.count());
    // After the while loop, samples[next - 1] is the latest sample at or before the frame's time,
    // and samples[next] is the first one after it.
    std::size_t next = 0;   // samples before it are at or before the frame's time
    for (std::size_t key = 0; key < frames.count(); ++key) {
        const long long time = frames.time(key);
        while (next < samples.size() && samples[next].time <= time) ++next;
        // Before the first sample the rest value is used; at or after the last, the last sample's
        // value holds.
        if (next == 0) {
            keys.push_back(rest);
        } else if (next == samples.size()) {
            keys.push_back(samples.back().value);
        } else {
            const TimedSample<Value>& before = samples[next - 1];
            const TimedSample<Value>& after = samples[next];
            // Blending starts one step before the next sample. For example, with samples at 0, 160
            // and 800, step is 160. At time 480, start = max(160, 640) = 640, so the value at 160
            // holds. At 720, t = (720 - 640) / (800 - 640) = 0.5.
            const long long start = std::max(before.time, after.time - step);
            keys.push_back(time <= start ? before.value
                                         : blend(before.value, after.value, float(time - start) / float(after.time - start)));
        }
    }
    return keys;
}
}  // namespace

// Takes the samples by value, so it sorts its own copy.
std::vector<scenefile::Vec3> InterpolateEveryFrame(std::vector<TimedSample<scenefile::Vec3>> samples,
                                                   const FrameRange& frames, const scenefile::Vec3& rest)
{
    SortByTime(samples);
    return Interpolated(samples, frames, rest, [](const scenefile::Vec3& a, const scenefile::Vec3& b, float t) {
        return scenefile::Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    });
}

std::vector<Quaternion> OrientationEveryFrame(std::vector<TimedSample<scenefile::AxisAngle>> samples,
                                              const FrameRange& frames, const Quaternion& rest)
{
    SortByTime(samples);
    std::vector<TimedSample<Quaternion>> orientations;
    orientations.reserve(samples.size());
    Quaternion composed;
    for (const auto& sample : samples) {
        const AxisAngle& turn = sample.value;
        // The exporter's angle turns clockwise (its "*NODE_TM" rows are built the same way),
        // and each sample turns on from the one before it.
        composed = vekmath::Normalized(
            vekmath::Multiply(vekmath::FromAxisAngle(turn.x, turn.y, turn.z, -turn.angle), composed));
        // Each stored orientation already includes every earlier turn, so Slerp blends whole
        // orientations, not single turns.
        orientations.push_back({sample.time, composed});
    }
    return Interpolated(orientations, frames, rest, vekmath::Slerp);
}

// ---- node transforms ------------------------------------------------------------------

namespace {
scenefile::Vec3 Scaled(const scenefile::Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

float Length(const scenefile::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The rows of a rotation by angle about axis as the exporter writes them: row i is the
// image of axis i, which is the i-th column of the rotation by -angle.
NodeTransform FromAxisAngle(const scenefile::Vec3& axis, float angle, const scenefile::Vec3& scale,
                            const scenefile::Vec3& position)
{
    NodeTransform transform;
    transform.position = position;
    const float length = Length(axis);
    // With a zero-length axis or a zero angle, the rows keep NodeTransform's own values and only
    // the scale below is applied.
    if (length > 0.0f && angle != 0.0f) {
        const float x = axis.x / length, y = axis.y / length, z = axis.z / length;
        const float c = std::cos(-angle), s = std::sin(-angle), t = 1.0f - c;
        transform.x = {t * x * x + c, t * x * y + s * z, t * x * z - s * y};
        transform.y = {t * x * y - s * z, t * y * y + c, t * y * z + s * x};
        transform.z = {t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    }
    // Row i is scaled by component i of scale, so a scale of (2, 1, 1) doubles only the first row.
    transform.x = Scaled(transform.x, scale.x);
    transform.y = Scaled(transform.y, scale.y);
    transform.z = Scaled(transform.z, scale.z);
    return transform;
}
}  // namespace

// Treats each row as the image of its axis: p is the sum of the rows weighted by p's components,
// plus position.
scenefile::Vec3 NodeTransform::point(const scenefile::Vec3& p) const
{
    return {p.x * x.x + p.y * y.x + p.z * z.x + position.x, p.x * x.y + p.y * y.y + p.z * z.y + position.y,
            p.x * x.z + p.y * y.z + p.z * z.z + position.z};
}

// Uses the rows at unit length, so the node's scale does not stretch the direction. A zero row
// stays zero and drops that component.
scenefile::Vec3 NodeTransform::direction(const scenefile::Vec3& d) const
{
    auto unit = [](const scenefile::Vec3& v) {
        const float length = Length(v);
        return length > 0.0f ? Scaled(v, 1.0f / length) : v;
    };
    const scenefile::Vec3 ux = unit(x), uy = unit(y), uz = unit(z);
    return {d.x * ux.x + d.y * uy.x + d.z * uz.x, d.x * ux.y + d.y * uy.y + d.z * uz.y,
            d.x * ux.z + d.y * uy.z + d.z * uz.z};
}

// The rows are handed over as the columns of the rotation.
Quaternion NodeTransform::orientation() const
{
    const float cx[3] = {x.x, x.y, x.z}, cy[3] = {y.x, y.y, y.z}, cz[3] = {z.x, z.y, z.z};
    return vekmath::FromColumns(cx, cy, cz);
}

// Projects p - position onto each row and divides by the row's squared length, which undoes point
// only when the rows are at right angles. For example, row x = (2, 0, 0) and an offset of (4, 0,
// 0) give 8 / 4 = 2. A zero row gives 0.
scenefile::Vec3 NodeTransform::local(const scenefile::Vec3& p) const
{
    const scenefile::Vec3 d{p.x - position.x, p.y - position.y, p.z - position.z};
    auto along = [&](const scenefile::Vec3& axis) {
        const float squared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
        return squared > 0.0f ? (d.x * axis.x + d.y * axis.y + d.z * axis.z) / squared : 0.0f;
    };
    return {along(x), along(y), along(z)};
}

// Rotates p by frame f's orientation, then moves it by frame f's position. f must be below the
// number of frames ReadNodeMotion filled in.
scenefile::Vec3 NodeMotion::point(std::size_t f, const scenefile::Vec3& p) const
{
    float x = p.x, y = p.y, z = p.z;
    vekmath::Rotate(orientations[f], x, y, z);
    return {positions[f].x + x, positions[f].y + y, positions[f].z + z};
}

NodeMotion ReadNodeMotion(const SectionContext& context, const std::string& name, const NodeTransform& rest)
{
    const FrameRange& frames = context.nodeFrames;
    NodeMotion motion;
    Span block, animation, track;
    // A node with no record or no animation block gets empty motion, with no frames at all.
    if (!context.recordBlock(name, block) || !FindNodeAnimation(context.text, block, name, animation)) return motion;
    // Every frame starts at the rest transform, so a node with only one of the two tracks keeps
    // its rest value in the other.
    motion.positions.assign(frames.count(), rest.position);
    motion.orientations.assign(frames.count(), rest.orientation());
    if (FindTrack(context.text, animation, "*CONTROL_POS_TRACK", track))
        motion.positions =
            InterpolateEveryFrame(ReadVectorSamples(context.text, track, "CONTROL_POS_SAMPLE"), frames, rest.position);
    if (FindTrack(context.text, animation, "*CONTROL_ROT_TRACK", track))
        motion.orientations = OrientationEveryFrame(ReadRotationSamples(context.text, track), frames, rest.orientation());
    return motion;
}

// Prefers the "*TM_ROW" form. Only without "*TM_ROW0" is the transform built from position, axis,
// angle and scale. A row that is missing keeps NodeTransform's own value.
NodeTransform ReadNodeTransform(const AseText& text, Span nodeTm)
{
    Cursor rows(text, nodeTm);
    NodeTransform transform;
    if (rows.find("*TM_ROW0")) {
        transform.x = ReadVec3(rows);
        if (rows.find("*TM_ROW1")) transform.y = ReadVec3(rows);
        if (rows.find("*TM_ROW2")) transform.z = ReadVec3(rows);
        if (rows.find("*TM_ROW3")) transform.position = ReadVec3(rows);
        return transform;
    }
    // Missing values give no turn and a scale of 1. The position and the axis keep Vec3's own
    // values.
    scenefile::Vec3 position, axis, scale{1, 1, 1};
    float angle = 0.0f;
    Cursor values(text, nodeTm);
    if (values.find("*TM_POS")) position = ReadVec3(values);
    if (values.find("*TM_ROTAXIS")) axis = ReadVec3(values);
    if (values.find("*TM_ROTANGLE")) angle = values.real();
    // A fresh cursor searches for "*TM_SCALE" from the block's start, not from after
    // "*TM_ROTANGLE".
    Cursor scaleCursor(text, nodeTm);
    if (scaleCursor.find("*TM_SCALE")) scale = ReadVec3(scaleCursor);
    return FromAxisAngle(axis, angle, scale, position);
}

}  // namespace aseimport
