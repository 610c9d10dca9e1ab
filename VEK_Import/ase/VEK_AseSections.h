// Shared by the converter's section writers (objects, materials, cameras, lights).
#pragma once

#include "VEK_Format.h"

#include "VEK_AseConverter.h"
#include "VEK_AseMeshLines.h"
#include "VEK_AseText.h"
#include "VEK_Quaternion.h"
#include "VEK_SceneFile.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace aseimport {
using vekmath::Quaternion;

constexpr int kMaxGroupDepth = 32;
// The most vertices and faces a mesh of the scene file holds, and texture vertices.
constexpr long long kMaxMeshCount = 0xFFFF;
constexpr long long kMaxTextureVertices = 0xFFFFFFFFLL;
inline bool MeshCountFits(long long count) { return count >= 0 && count <= kMaxMeshCount; }

// Ends a conversion; thrown by a section writer, caught by ConvertAse only.
struct ConversionError {
    std::string caption;
    std::string message;
};

// The frames a node track covers: FIRSTFRAME to LASTFRAME, K ticks apart.
struct FrameRange {
    long long first = 0;
    long long last = 0;
    long long ticksPerFrame = 0;
    std::size_t count() const { return std::size_t(last - first + 1); }
    long long time(std::size_t key) const { return (first + (long long)key) * ticksPerFrame; }
};

// A node's transform as the file gives it in its "*NODE_TM": the images of the x, y and z
// axes (scaled) and the position, so a point p of the node's space is at
// p.x * x + p.y * y + p.z * z + position.
struct NodeTransform {
    scenefile::Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, position;
    scenefile::Vec3 point(const scenefile::Vec3& p) const;
    // A direction turned by the rotation alone (the axes without their scale).
    scenefile::Vec3 direction(const scenefile::Vec3& d) const;
    // The rotation alone.
    Quaternion orientation() const;
    // The point of the node's space that point() places at p.
    scenefile::Vec3 local(const scenefile::Vec3& p) const;
};

// Where a node is at every frame of the node frames, in its parent's space.
struct NodeMotion {
    std::vector<scenefile::Vec3> positions;
    std::vector<Quaternion> orientations;
    // A point of the node's space at frame f.
    scenefile::Vec3 point(std::size_t f, const scenefile::Vec3& p) const;
};
// printf into a std::string.
using ::FormatText;

// Where the records are: the blocks of the objects, cameras and lights in file order
// (grouped ones too) and the material list.
struct SceneLayout {
    std::vector<Span> objects, cameras, lights;
    Span materialList;
    bool hasMaterialList = false;
};

class SectionContext {
public:
    SectionContext(const AseText& text, const ConvertOptions& options, ImportLog& log)
        : text(text), options(options), log(log) {}

    const AseText& text;
    const ConvertOptions& options;
    ImportLog& log;
    SceneLayout layout;
    scenefile::ByteWriter out;
    long long lastFrame = 0;        // L: the scene has L + 1 frames
    long long ticksPerFrame = 0;    // K: frame f is at time f * K
    std::uint32_t lastCount = 0;    // count of the last key block, FOV or morph block
    FrameRange nodeFrames;          // the frames of every node track
    scenefile::Vec3 sceneAmbient;   // "*SCENE_AMBIENT_STATIC"
    std::uint32_t fileMaterialCount = 0;   // the materials of the material list
    // Colours ("*WIREFRAME_COLOR") of objects without a material of the list: each gets a
    // material of its own after the list's, fileMaterialCount + its place here.
    std::vector<scenefile::Vec3> wireColourMaterials;
    std::vector<std::string> bitmaps;              // as the file writes them, each once
    std::vector<CutoutTexture> cutouts;            // each once
    std::vector<std::string> approximatedLights;   // "name (type)" of lights written as omni
    VertexFaceLinesReadEarly linesReadEarly;       // of objects closed while the file arrived

    // The "*NODE_TM" of the node called name, wherever it stands; false when there is none.
    bool nodeTransform(const std::string& name, NodeTransform& transform) const;
    // Whether a "*GEOMOBJECT" of the scene is called name.
    bool isObject(const std::string& name) const;
    // The block of the object, camera or light called name (the first one).
    bool recordBlock(const std::string& name, Span& block) const;

    [[noreturn]] void fail(const std::string& reason) const;
    [[noreturn]] void fail(const char* caption, const std::string& message) const;
    // Fails when a value does not fit in 0..max.
    long long checkRange(long long value, long long max, const char* what, const std::string& name) const;
    // Fails when the file would grow past the limit by adding extra bytes.
    void checkSize(std::uint64_t extra) const;
    // Finds the records of the scene, looking into groups (at most kMaxGroupDepth deep).
    void findRecords(Span span, int depth = 0);
    // The block opening on the cursor's line; fails when there is none.
    Span requireBlock(Cursor& cursor, const char* keyword) const;
    // Names longer than the file can carry are cut, with a log line.
    std::string fitName(std::string name) const;
    void showConsoleMessage(const char* format, const std::string& name) const;
    // The name to write for the index-th record of a kind ("Object", "Camera", ...): its
    // own, or a generated one ("Object3") when it is empty.
    std::string recordName(const std::string& name, const char* kind, std::size_t index) const;

private:
    mutable std::unordered_map<std::string, Span> nodeTms_;   // first "*NODE_TM" of each name
    mutable bool nodeTmsIndexed_ = false;
    mutable std::unordered_map<std::string, std::pair<Span, bool>> records_;   // block, is an object
    mutable bool recordsIndexed_ = false;
    void indexRecords() const;
};

// The inside of the block opened after the first keyword among span's own lines (found
// tells whether there is one); empty when absent.
Span BlockAfter(const AseText& text, Span span, std::string_view keyword, bool* found = nullptr);

// Calls read(cursor, index) for each "*keyword" entry of list, at most limit of them, with
// the cursor after the entry's index field (its digits may be glued to the keyword).
// Returns the number of entries read.
template <typename Read>
std::size_t ForEachEntry(const AseText& text, Span list, std::string_view keyword, std::size_t limit, Read read)
{
    std::size_t count = 0;
    Cursor cursor(text, list);
    for (std::string_view word = cursor.nextKeyword(); !word.empty() && count < limit; word = cursor.nextKeyword()) {
        std::string_view glued;
        if (!IsIndexedKeyword(word, keyword, glued)) continue;
        const long long index = glued.empty() ? cursor.integer() : ParseInteger(glued);
        read(cursor, index);
        ++count;
    }
    return count;
}

// ---- node animation -----------------------------------------------------------------------

// The "*TM_ANIMATION" block in span whose node name is nodeName.
bool FindNodeAnimation(const AseText& text, Span span, const std::string& nodeName, Span& animation);
// The inside of a track block (such as "*CONTROL_POS_TRACK") of an animation block.
bool FindTrack(const AseText& text, Span animation, std::string_view trackKeyword, Span& track);
// A sample of a track and its time in ticks.
template <typename Value>
struct TimedSample {
    long long time = 0;
    Value value;
};
// Samples of a track: the time, then 3 floats (positions, scales) or 4 (rotations).
std::vector<TimedSample<scenefile::Vec3>> ReadVectorSamples(const AseText& text, Span track,
                                                            std::string_view sampleKeyword);
std::vector<TimedSample<scenefile::AxisAngle>> ReadRotationSamples(const AseText& text, Span track);

// One key per frame of the range, moving linearly from sample to sample (see
// OrientationEveryFrame for the frames between samples); before the first sample, rest.
std::vector<scenefile::Vec3> InterpolateEveryFrame(std::vector<TimedSample<scenefile::Vec3>> samples,
                                                   const FrameRange& frames, const scenefile::Vec3& rest);
// The node's orientation in its parent's space at every frame: the rotation samples (each
// an increment since the one before) composed, frames between samples turned along the
// shortest arc; before the first sample, rest. Exporters write a sample every few frames
// and leave out samples whose value did not change, so the smallest gap between samples
// is the step: across a longer gap the value holds until one step before the next sample.
std::vector<Quaternion> OrientationEveryFrame(std::vector<TimedSample<scenefile::AxisAngle>> samples,
                                              const FrameRange& frames, const Quaternion& rest);
// The motion of the node called name, which is at rest where the transform puts it: its
// own position and rotation tracks, or its rest where it has none; empty (no frames) when
// the node has no animation block.
NodeMotion ReadNodeMotion(const SectionContext& context, const std::string& name, const NodeTransform& rest);
// The transform of the "*NODE_TM" block inside: its TM_ROW lines, or made from TM_POS,
// TM_ROTAXIS, TM_ROTANGLE and TM_SCALE when the rows are missing.
NodeTransform ReadNodeTransform(const AseText& text, Span nodeTm);

// One value per frame 0..L from samples taken at arbitrary times: frame f takes the last
// sample at or before f * K (the first sample when none is that early, fallback when
// there are no samples). gaps tells whether some frame had no sample at its own time.
template <typename Value>
std::vector<Value> SampleEveryFrame(std::vector<std::pair<long long, Value>> samples, long long lastFrame,
                                    long long ticksPerFrame, const Value& fallback, bool& gaps)
{
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Value> frames;
    frames.reserve(std::size_t(lastFrame + 1));
    gaps = false;
    std::size_t next = 0;   // first sample later than the current frame's time
    for (long long frame = 0; frame <= lastFrame; ++frame) {
        const long long time = frame * ticksPerFrame;
        while (next < samples.size() && samples[next].first <= time) ++next;
        gaps = gaps || next == 0 || samples[next - 1].first != time;
        if (samples.empty()) frames.push_back(fallback);
        else frames.push_back(samples[next > 0 ? next - 1 : 0].second);
    }
    return frames;
}


// Three numbers at the cursor as a point or colour, as the file gives them.
inline scenefile::Vec3 ReadVec3(Cursor& cursor)
{
    scenefile::Vec3 value;
    value.x = cursor.real();
    value.y = cursor.real();
    value.z = cursor.real();
    return value;
}

// ---- sections -----------------------------------------------------------------------------

// Reads every block with a Reader (constructed from the context, the block, its index in
// the section and what the section's readers share, `read()` giving the record) and writes the record; returns how many
// were written.
template <typename Reader, typename Record, typename... Shared>
std::uint32_t WriteRecords(SectionContext& context, const std::vector<Span>& blocks, const char* what,
                           void (*write)(scenefile::ByteWriter&, const Record&), Shared&... shared)
{
    context.checkRange((long long)blocks.size(), 0xFFFF, "the number of", what);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        write(context.out, Reader(context, blocks[index], index, shared...).read());
        context.checkSize(0);
    }
    return std::uint32_t(blocks.size());
}

std::uint32_t WriteObjects(SectionContext& context);
// How a material's diffuse map lies on the texture coordinates ("*UVW_U_OFFSET" ...).
struct UvPlacement {
    float uOffset = 0, vOffset = 0, uTiling = 1, vTiling = 1, angle = 0;   // angle in radians
};
// The placement of the diffuse map of material index of the list (a multi-material's
// first sub-material's); the identity when there is none.
UvPlacement MaterialUvPlacement(const SectionContext& context, long long index);
// Whether the engine draws material index of the list from both sides (culling off, each
// side lit by the normal facing out of it): its "*MATERIAL_TWOSIDED", a multi-material's
// first sub-material's.
bool MaterialDrawnTwoSided(const SectionContext& context, long long index);

// The "*MATERIAL_COUNT" of the material list (0 without one).
std::uint32_t ListedMaterialCount(SectionContext& context);
std::uint32_t WriteMaterials(SectionContext& context);
std::uint32_t WriteCameras(SectionContext& context);
std::uint32_t WriteLights(SectionContext& context);

}  // namespace aseimport

