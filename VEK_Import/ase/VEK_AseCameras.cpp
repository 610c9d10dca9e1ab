// The camera section: one record per "*CAMERAOBJECT" block, with its field-of-view
// animation and the sampled keys of the camera node and its ".Target" node.
#include "VEK_AseSections.h"
#include "scene/VEK_ImportTexts.h"

#include <cmath>

namespace aseimport {
namespace {
using scenefile::Vec3;

// Also used when the distance is zero, negative or not a number, since freeCameraTarget tests
// !(distance > 0).
constexpr float kFreeCameraDistance = 100.0f;   // when a free camera gives no target distance


// Reads one "*CAMERAOBJECT" block into a CameraRecord; read() moves the record out, so each reader
// yields one record.
class CameraReader {
public:
    CameraReader(SectionContext& context, Span camera, std::size_t index)
        : context_(context), text_(context.text), camera_(camera), index_(index)
    {
    }

    // The order of finds matters because one cursor moves forward: the camera's own *TM_POS comes
    // first, and the *TM_POS found after ".Target" is the target node's position.
    scenefile::CameraRecord read()
    {
        Cursor cursor(text_, camera_);
        // An empty name here makes recordName generate "Camera" plus the index.
        name_ = cursor.find("*NODE_NAME") ? cursor.quoted() : std::string();
        context_.log.write(text::kProcessedCamera, name_.c_str());
        if (cursor.find("*TM_POS")) record_.position = ReadVec3(cursor);
        if (cursor.find("*TM_ROTAXIS")) record_.rotationAxis = ReadVec3(cursor);
        if (cursor.find("*TM_ROTANGLE")) record_.rotationAngle = cursor.real();
        // If no ".Target" follows, the camera is free and its target is computed, not read.
        if (cursor.find(".Target")) {
            if (cursor.find("*TM_POS")) record_.target = ReadVec3(cursor);
        } else {
            // freeCameraTarget uses record_.position, so the position must already be read.
            record_.target = freeCameraTarget();
        }
        if (cursor.find("*CAMERA_FOV")) record_.fieldOfView = cursor.real();
        // Only the text after the cursor is searched, so the field-of-view keywords come from the
        // part after the static fields.
        readFieldOfViewKeys(Span{cursor.position(), camera_.end});
        readNodeKeys();
        record_.name = context_.recordName(name_, "Camera", index_);
        // Moving record_ out leaves it unspecified, so read is not called twice.
        return std::move(record_);
    }

private:
    // A free camera has no target node: its target is put along its view direction (the
    // node's local -Z axis, the negated third row of its transform) at its target distance.
    Vec3 freeCameraTarget()
    {
        // Separate cursors start each search at the block's start, so the two finds do not depend
        // on each other's order.
        Cursor cursor(text_, camera_);
        const Vec3 axis = cursor.find("*TM_ROW2") ? ReadVec3(cursor) : Vec3{0, 0, 1};
        Cursor distanceCursor(text_, camera_);
        float distance = distanceCursor.find("*CAMERA_TDIST") ? distanceCursor.real() : 0.0f;
        if (!(distance > 0.0f)) distance = kFreeCameraDistance;
        const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        // Example: *TM_ROW2 of (0, 0, 2) gives length 2 and view (0, 0, -1); at position (0, 0, 0)
        // with distance 50 the target is (0, 0, -50). A zero row falls back to -Z.
        const Vec3 view = length > 0.0f ? Vec3{-axis.x / length, -axis.y / length, -axis.z / length} : Vec3{0, 0, -1};
        context_.log.write(text::kFreeCamera, name_.c_str(), distance);
        return {record_.position.x + view.x * distance, record_.position.y + view.y * distance,
                record_.position.z + view.z * distance};
    }

    // The field of view is animated when the camera has a "*CAMERA_ANIMATION" whose first
    // target distance equals the static one; the keys then give one value per frame 0..L.
    void readFieldOfViewKeys(Span rest)
    {
        Cursor cursor(text_, rest);
        const float staticDistance = cursor.find("*CAMERA_TDIST") ? cursor.real() : 0.0f;
        context_.log.write(text::kTargetDistance1, staticDistance);
        Cursor animationCursor(text_, rest);
        if (!animationCursor.find("*CAMERA_ANIMATION")) {
            context_.log.write(text::kCameraNoFov2, name_.c_str());
            return;
        }
        const Span animation = animationCursor.block();
        Cursor first(text_, animation);
        const float animatedDistance = first.find("*CAMERA_TDIST") ? first.real() : 0.0f;
        context_.log.write(text::kTargetDistance2, animatedDistance);
        // The comparison is exact; when both distances are missing, both are 0 and the keys are
        // read.
        if (staticDistance != animatedDistance) {
            context_.log.write(text::kCameraNoFov1, name_.c_str());
            return;
        }
        context_.log.write(text::kCameraFov, name_.c_str());
        context_.log.write(text::kFovWarning);
        context_.log.write(text::kFovKeyTime, int(context_.lastFrame * context_.ticksPerFrame));
        // One 4-byte float per frame 0..lastFrame, so lastFrame + 1 values are checked against the
        // output limit.
        context_.checkSize(std::uint64_t(context_.lastFrame + 1) * 4);

        std::vector<std::pair<long long, float>> samples;
        std::vector<std::size_t> starts;
        Cursor times(text_, animation);
        while (times.find("*TIMEVALUE")) starts.push_back(times.position());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Each sample is cut off at the next *TIMEVALUE so that a *CAMERA_FOV is never taken
            // from a later sample.
            Cursor sample(text_, {starts[i], i + 1 < starts.size() ? starts[i + 1] : animation.end});
            const long long time = sample.integer();
            // A sample with no *CAMERA_FOV adds no key; SampleEveryFrame then fills its frame and
            // reports it through gaps.
            if (sample.find("*CAMERA_FOV")) samples.emplace_back(time, sample.real());
        }
        bool gaps = false;
        record_.fovKeys = SampleEveryFrame(std::move(samples), context_.lastFrame, context_.ticksPerFrame,
                                           record_.fieldOfView, gaps);
        if (gaps) context_.log.write(text::kFovGaps, name_.c_str(), int(context_.lastFrame));
        context_.log.write(text::kFovExported, int(record_.fovKeys.size()));
        // lastCount is overwritten by each later section that sets it; the header stores the last
        // value.
        context_.lastCount = std::uint32_t(record_.fovKeys.size());
    }

    Quaternion restOrientation() const
    {
        NodeTransform rest;
        // The result is ignored: when no *NODE_TM names this node, rest keeps its
        // default-constructed value.
        context_.nodeTransform(name_, rest);
        return rest.orientation();
    }

    // Node and target tracks give one key per frame (a track the file lacks, none); the
    // rotation keys are the camera's whole orientation.
    void readNodeKeys()
    {
        const FrameRange& frames = context_.nodeFrames;
        Span animation, track;
        // The flag is stored whether or not a position or rotation track is found.
        if ((record_.hasNodeKeys = FindNodeAnimation(text_, camera_, name_, animation))) {
            context_.log.write(text::kSampleKeysWarning);
            if (FindTrack(text_, animation, "*CONTROL_POS_TRACK", track))
                record_.positionKeys =
                    InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_POS_SAMPLE"), frames, record_.position);
            // The keys are cleared first so that, without a rotation track, none remain.
            record_.rotationKeys.clear();
            if (FindTrack(text_, animation, "*CONTROL_ROT_TRACK", track))
                for (const Quaternion& q : OrientationEveryFrame(ReadRotationSamples(text_, track), frames, restOrientation()))
                    record_.rotationKeys.push_back({q.x, q.y, q.z, q.w});
            context_.lastCount = std::uint32_t(record_.rotationKeys.size());
        }
        // The target's animation is looked up by the camera's name plus ".Target", inside the
        // camera's block.
        if ((record_.hasTargetKeys = FindNodeAnimation(text_, camera_, name_ + ".Target", animation))) {
            if (FindTrack(text_, animation, "*CONTROL_POS_TRACK", track))
                record_.targetKeys =
                    InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_POS_SAMPLE"), frames, record_.target);
            context_.lastCount = std::uint32_t(record_.targetKeys.size());
        }
    }

    // The context is held by reference and must outlive the reader.
    SectionContext& context_;
    const AseText& text_;
    Span camera_;
    std::size_t index_;
    std::string name_;
    scenefile::CameraRecord record_;
};
}  // namespace

std::uint32_t WriteCameras(SectionContext& context)
{
    // Each span that findRecords put in layout.cameras becomes one record; the returned count goes
    // into the header.
    return WriteRecords<CameraReader>(context, context.layout.cameras, "cameras", scenefile::WriteCamera);
}

}  // namespace aseimport
