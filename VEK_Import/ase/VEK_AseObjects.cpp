// The object section: one record per "*GEOMOBJECT" block, in file order.
//
// Every value of an object is looked for inside its own block (the mesh lists inside its
// first "*MESH" block), so an object that lacks a line never takes it from the next one.
#include "VEK_AseHardEdges.h"
#include "VEK_AseMeshLines.h"
#include "VEK_AseSections.h"
#include "scene/VEK_ImportTexts.h"

#include <algorithm>
#include <cmath>

namespace aseimport {

Span BlockAfter(const AseText& text, Span span, std::string_view keyword, bool* found)
{
    Cursor cursor(text, span);
    const bool present = cursor.findAtLevel(keyword);
    if (found) *found = present;
    return present ? cursor.block() : Span{span.end, span.end};
}

namespace {
using scenefile::Vec3;

constexpr Vec3 kDefaultWireColour{0.6f, 0.6f, 0.6f};   // Max's grey

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The normal the corners a, b, c make taken counter-clockwise (not of unit length).
Vec3 WindingNormal(const std::vector<Vec3>& vertices, const scenefile::Face& face)
{
    const Vec3& a = vertices[face.a];
    const Vec3& b = vertices[face.b];
    const Vec3& c = vertices[face.c];
    return Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
}

// The cosine between a normal and a winding normal (0 when either has no length).
double Agreement(const Vec3& normal, const Vec3& winding)
{
    const double lengths = std::sqrt(double(Dot(winding, winding)) * double(Dot(normal, normal)));
    return lengths > 0.0 ? double(Dot(normal, winding)) / lengths : 0.0;
}

// How well the face normals follow the faces' winding, as given (first) and turned
// (second): the sum over faces of the cosine between normal and winding normal (a count of
// agreeing faces cannot tell two readings apart when both stay within 90 degrees). Both in
// one pass, which works out each winding normal once.
template <typename Turn>
std::pair<double, double> WindingAgreements(const scenefile::ObjectRecord& object, Turn turn)
{
    double asGiven = 0, turned = 0;
    for (std::size_t i = 0; i < object.faces.size() && i < object.faceNormals.size(); ++i) {
        const Vec3 winding = WindingNormal(object.vertices, object.faces[i]);
        asGiven += Agreement(object.faceNormals[i], winding);
        turned += Agreement(turn(object.faceNormals[i]), winding);
    }
    return {asGiven, turned};
}

// Where texture coordinate (u, v) falls on a map placed as 3ds Max places it: turned by
// the angle and tiled about the map's centre, then moved by the offset.
std::pair<float, float> PlaceOnMap(const UvPlacement& placement, float u, float v)
{
    if (placement.angle == 0 && placement.uTiling == 1 && placement.vTiling == 1)
        return {u - placement.uOffset, v - placement.vOffset};
    const float cu = u - 0.5f, cv = v - 0.5f;
    const float c = std::cos(placement.angle), s = std::sin(placement.angle);
    const float ru = c * cu - s * cv, rv = s * cu + c * cv;
    return {ru * placement.uTiling + 0.5f - placement.uOffset, rv * placement.vTiling + 0.5f - placement.vOffset};
}

class ObjectReader {
public:
    ObjectReader(SectionContext& context, Span object, std::size_t index, MeshLinesAhead& meshLines)
        : context_(context), text_(context.text), object_(object), index_(index), meshLines_(meshLines)
    {
    }

    scenefile::ObjectRecord read()
    {
        body_ = ObjectBody(text_, object_, name_);
        context_.log.write(text::kProcessingObject, name_.c_str());
        readParent(Cursor(text_, body_));
        readTransform();
        readMesh();
        readMaterialReference();
        windTwoSidedFacesByTheirNormals();
        readTracks();
        readMorphFrames();
        record_.name = context_.recordName(name_, "Object", index_);
        context_.showConsoleMessage(text::kObjectExported, name_);
        return std::move(record_);
    }

private:
    // NODE_PARENT counts only before the first '}' and when the node name after it is the
    // object's own.
    void readParent(Cursor cursor)
    {
        std::string parent;
        if (cursor.findBeforeBlockEnd("*NODE_PARENT")) {
            std::string candidate = cursor.quoted();
            const std::string nodeName = cursor.find("*NODE_NAME") ? cursor.quoted() : std::string();
            if (nodeName == name_) parent = std::move(candidate);
        }
        if (parent.empty()) context_.log.write(text::kNoParent);
        else context_.log.write(text::kChildOf, parent.c_str());
        record_.parent = context_.fitName(parent);
        parentName_ = std::move(parent);
    }

    void readTransform()
    {
        Cursor cursor(text_, body_);
        if (cursor.find("*TM_POS")) record_.position = ReadVec3(cursor);
        if (cursor.find("*TM_ROTAXIS")) record_.rotationAxis = ReadVec3(cursor);
        if (cursor.find("*TM_ROTANGLE")) record_.rotationAngle = cursor.real();
        if (cursor.find("*TM_SCALE")) restScale_ = ReadVec3(cursor);
    }

    void readMesh()
    {
        const MeshPlace place = PlaceMesh(text_, body_);
        vertexCount_ = place.vertexCount;
        faceCount_ = place.faceCount;
        context_.checkRange(vertexCount_, kMaxMeshCount, "the vertex count of object", name_);
        context_.checkRange(faceCount_, kMaxMeshCount, "the face count of object", name_);
        findMorphBlock();
        // The normal and texture lines are being read on the other core meanwhile (see
        // MeshLinesAhead); the vertex and face lines may have been read while the file
        // arrived.
        VertexFaceLines lines;
        if (!context_.linesReadEarly.take(object_, lines)) lines = ReadVertexFaceLines(text_, place);
        readVertices(std::move(lines.vertices));
        readFaces(lines.faces);
        readTextureCoordinates(place.mesh);
        NormalLines normalLines = meshLines_.takeNormalLines(index_);
        if (place.hasNormals) giveNormals(std::move(normalLines));
        else computeNormals();
    }

    // A mesh animation belongs to the object when its first mesh has the object's counts.
    void findMorphBlock()
    {
        Cursor cursor(text_, body_);
        while (cursor.findAtLevel("*MESH_ANIMATION")) {
            const Span animation = cursor.block();
            Cursor counts(text_, animation);
            const long long vertices = counts.find("*MESH_NUMVERTEX") ? counts.integer() : -1;
            const long long faces = counts.find("*MESH_NUMFACES") ? counts.integer() : -1;
            if (vertices == vertexCount_ && faces == faceCount_) {
                morph_ = animation;
                hasMorph_ = true;
                break;
            }
        }
        context_.log.write(hasMorph_ ? text::kUsesDeformers : text::kNoDeformers);
    }

    void readVertices(std::vector<Vec3> vertices)
    {
        if ((long long)vertices.size() < vertexCount_)
            context_.fail(FormatText(text::kTooFewItems, name_.c_str(), vertices.size(), vertexCount_, "vertices"));
        record_.vertices = std::move(vertices);
        context_.log.write(text::kVerticesRead);
    }

    void readFaces(const std::vector<VertexFaceLines::Face>& lines)
    {
        record_.faces.reserve(lines.size());
        for (const VertexFaceLines::Face& line : lines) {
            scenefile::Face face;
            face.a = vertexIndex(line.a);
            face.b = vertexIndex(line.b);
            face.c = vertexIndex(line.c);
            smoothingGroups_.push_back(line.smoothingGroups);
            face.subMaterial =
                std::uint16_t(context_.checkRange(line.subMaterial, 0xFFFF, "a sub-material id of object", name_));
            record_.faces.push_back(face);
        }
        if ((long long)record_.faces.size() < faceCount_)
            context_.fail(FormatText(text::kTooFewItems, name_.c_str(), record_.faces.size(), faceCount_, "faces"));
        context_.log.write(text::kFacesRead);
    }

    std::uint16_t vertexIndex(long long index) const
    {
        if (index < 0 || index >= vertexCount_)
            context_.fail(FormatText(text::kFaceIndex, name_.c_str(), record_.faces.size(), "vertex", index,
                                 vertexCount_ - 1));
        return std::uint16_t(index);
    }

    void readTextureCoordinates(Span mesh)
    {
        const long long count = TextureVertexCount(text_, mesh);
        context_.checkRange(count, kMaxTextureVertices, "the texture vertex count of object", name_);
        if (count == 0) {
            // The file needs at least one texture vertex: every corner uses (0, 0, 0).
            context_.showConsoleMessage(text::kObjectUnmapped, name_);
            context_.log.write(text::kNoTextureVertices, name_.c_str());
            record_.textureVertices.assign(1, Vec3{});
            record_.textureFaces.assign(std::size_t(faceCount_), scenefile::TextureFace{});
            return;
        }
        TextureLines lines = meshLines_.takeTextureLines(index_);
        if ((long long)lines.vertices.size() < count)
            context_.fail(FormatText(text::kTooFewItems, name_.c_str(), lines.vertices.size(), count, "texture vertices"));
        record_.textureVertices = std::move(lines.vertices);
        placeTextureVertices();
        const Vec3& last = record_.textureVertices.back();
        context_.log.write(text::kTextureVerticesRead);
        context_.log.write(text::kLastTextureVertex, lines.lastVertexIndex, last.x, last.y, last.z);
        readTextureFaces(lines, count);
    }

    // The material's map placement is baked into the coordinates, and v is turned over:
    // the file's v runs up the picture, the engine's down from its top row.
    void placeTextureVertices()
    {
        Cursor cursor(text_, body_);
        const long long material = cursor.findAtLevel("*MATERIAL_REF") ? cursor.integer() : -1;
        const UvPlacement placement = MaterialUvPlacement(context_, material);
        for (Vec3& vertex : record_.textureVertices) {
            const auto [u, v] = PlaceOnMap(placement, vertex.x, vertex.y);
            vertex.x = u;
            vertex.y = 1.0f - v;
        }
    }

    void readTextureFaces(const TextureLines& lines, long long textureVertexCount)
    {
        if (!lines.hasFaceList) {
            context_.log.write(text::kNoTextureFaces, name_.c_str());
            record_.textureFaces.assign(std::size_t(faceCount_), scenefile::TextureFace{});
            return;
        }
        auto corner = [&](long long index) {
            if (index < 0 || index >= textureVertexCount)
                context_.fail(FormatText(text::kFaceIndex, name_.c_str(), record_.textureFaces.size(), "texture vertex",
                                     index, textureVertexCount - 1));
            return std::uint32_t(index);
        };
        auto& faces = record_.textureFaces;
        faces.reserve(lines.faces.size());
        for (const auto& [a, b, c] : lines.faces) {
            scenefile::TextureFace face;
            face.a = corner(a);
            face.b = corner(b);
            face.c = corner(c);
            faces.push_back(face);
        }
        if ((long long)faces.size() < faceCount_)
            context_.fail(FormatText(text::kTooFewItems, name_.c_str(), faces.size(), faceCount_, "texture faces"));
        context_.log.write(text::kTextureFacesRead);
        if (!faces.empty())
            context_.log.write(text::kLastTextureFace, lines.lastFaceIndex, double(faces.back().a), double(faces.back().b),
                               double(faces.back().c));
    }

    // Face normals are the first F "*MESH_FACENORMAL" lines; vertex normals the first 3 F
    // "*MESH_VERTEXNORMAL" lines after the first face normal, each stored at its index
    // (a later one for the same vertex wins). Missing normals are (0, 0, 0).
    void giveNormals(NormalLines lines)
    {
        const auto faces = std::size_t(faceCount_);
        const auto vertices = std::size_t(vertexCount_);
        record_.faceNormals = std::move(lines.faceNormals);
        record_.vertexNormals.assign(vertices, Vec3{});
        std::vector<FaceCorners> corners(faces);
        const int lastFaceIndex = lines.lastFaceIndex;
        unsigned long lastVertexIndex = 0;
        Vec3 lastVertexNormal;
        std::size_t outOfRange = 0;
        for (const NormalLines::VertexNormal& line : lines.vertexNormals) {
            lastVertexIndex = (unsigned long)line.index;
            lastVertexNormal = line.normal;
            if (line.index < 0 || line.index >= vertexCount_) {
                ++outOfRange;
                continue;
            }
            record_.vertexNormals[std::size_t(line.index)] = line.normal;
            giveCornersNormal(corners[line.face], line.face, std::uint16_t(line.index), line.normal);
        }
        const Vec3 lastFaceNormal = record_.faceNormals.empty() ? Vec3{} : record_.faceNormals.back();
        record_.faceNormals.resize(faces);
        context_.log.write(text::kFaceNormalsRead);
        context_.log.write(text::kLastFaceNormal, lastFaceIndex, lastFaceNormal.x, lastFaceNormal.y, lastFaceNormal.z);
        context_.log.write(text::kVertexNormalBytes, int(vertices * 12));
        for (std::size_t i = 0; i < outOfRange; ++i) context_.log.write(text::kVertexNormalOutOfRange);
        context_.log.write(text::kLastVertexNormal, lastVertexIndex, lastVertexNormal.x, lastVertexNormal.y,
                           lastVertexNormal.z);
        context_.log.write(text::kVertexNormalsBuffered);
        context_.log.write(text::kFlushingVertexNormals);
        context_.log.write(text::kVertexNormalsFlushed);
        splitHardEdges(corners, false);
        putNormalsInSceneSpace();
    }

    // Without normals in the file they come from the faces' winding and smoothing groups.
    void computeNormals()
    {
        context_.log.write(text::kNoNormals, name_.c_str());
        record_.faceNormals.reserve(std::size_t(faceCount_));
        record_.vertexNormals.assign(std::size_t(vertexCount_), Vec3{});
        computeFaceNormals();
        splitHardEdges(SmoothingGroupNormals(record_, smoothingGroups_), true);
    }

    // A vertex normal line stands for the corners of the face before it that use its
    // vertex (a later line for the same corner wins, as for the vertex).
    void giveCornersNormal(FaceCorners& corners, std::size_t faceIndex, std::uint16_t vertex, const Vec3& normal) const
    {
        const scenefile::Face& face = record_.faces[faceIndex];
        const std::uint16_t vertices[3] = {face.a, face.b, face.c};
        for (std::size_t k = 0; k < 3; ++k)
            if (vertices[k] == vertex) corners[k] = {normal, true};
    }

    // Vertices whose corners' normals differ are split. Without normals in the file each
    // vertex first takes the normal of its last corner, so a vertex whose faces all share
    // a smoothing group is smooth and keeps its index.
    void splitHardEdges(const std::vector<FaceCorners>& corners, bool fromSmoothingGroups)
    {
        if (fromSmoothingGroups)
            for (std::size_t f = 0; f < corners.size(); ++f) {
                const scenefile::Face& face = record_.faces[f];
                const std::uint16_t vertices[3] = {face.a, face.b, face.c};
                for (std::size_t k = 0; k < 3; ++k) record_.vertexNormals[vertices[k]] = corners[f][k].normal;
            }
        const VertexSplit split = SplitVertices(record_, corners);
        if (split.tooMany) context_.log.write(text::kHardEdgesSmoothed, name_.c_str());
        else if (!split.sources.empty()) context_.log.write(text::kHardEdgesSplit, name_.c_str(), split.sources.size());
        splitSources_ = split.sources;
    }

    // 3ds Max writes normals in the node's own space while the vertices are in the
    // scene's; other exporters write both in the scene's. Whichever reading agrees with the
    // winding of more faces is the object's.
    void putNormalsInSceneSpace()
    {
        const NodeTransform node = ReadNodeTransform(text_, BlockAfter(text_, body_, "*NODE_TM"));
        auto turned = [&](const Vec3& n) { return node.direction(n); };
        const auto [asGiven, asTurned] = WindingAgreements(record_, turned);
        if (asTurned <= asGiven) return;
        for (Vec3& normal : record_.faceNormals) normal = turned(normal);
        for (Vec3& normal : record_.vertexNormals) normal = turned(normal);
        context_.log.write(text::kNormalsTurned, name_.c_str());
    }

    // Without normals in the file, each face's normal comes from its corners a, b, c taken
    // counter-clockwise (its corners' normals then come from the smoothing groups).
    void computeFaceNormals()
    {
        for (const scenefile::Face& face : record_.faces) {
            const Vec3& a = record_.vertices[face.a];
            const Vec3& b = record_.vertices[face.b];
            const Vec3& c = record_.vertices[face.c];
            const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
            Vec3 normal{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
            const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            if (length > 0.0f) normal = {normal.x / length, normal.y / length, normal.z / length};
            record_.faceNormals.push_back(normal);
        }
    }

    // An object without a "*MATERIAL_REF" gets the material of its "*WIREFRAME_COLOR",
    // shared by the objects of one colour.
    void readMaterialReference()
    {
        Cursor cursor(text_, body_);
        long long material = 0;
        const bool hasReference = cursor.findAtLevel("*MATERIAL_REF");
        if (hasReference) material = cursor.integer();
        else context_.log.write(text::kNoMaterialRef, name_.c_str());
        if (!hasReference) material = wireColourMaterial();
        record_.material = std::uint16_t(context_.checkRange(material, 0xFFFF, "the material reference of object", name_));
        context_.log.write(text::kMaterialUsed, int(material));
    }

    // The engine lights the side of a face its winding shows from with the vertex normals
    // and the other side with them turned over. A leaf of a two-sided material whose
    // normals point against its winding is thus lit on the side away from the light and
    // black on the side facing it: such a face is wound the other way (the file's normals
    // kept), which changes nothing else when both sides are drawn.
    void windTwoSidedFacesByTheirNormals()
    {
        if (!MaterialDrawnTwoSided(context_, record_.material)) return;
        std::size_t turned = 0;
        for (std::size_t f = 0; f < record_.faces.size(); ++f) {
            scenefile::Face& face = record_.faces[f];
            const Vec3 winding = WindingNormal(record_.vertices, face);
            float agreement = 0;
            for (const std::uint16_t corner : {face.a, face.b, face.c})
                agreement += Dot(record_.vertexNormals[corner], winding);
            if (agreement >= 0) continue;
            std::swap(face.b, face.c);
            if (f < record_.textureFaces.size()) std::swap(record_.textureFaces[f].b, record_.textureFaces[f].c);
            ++turned;
        }
        if (turned != 0) context_.log.write(text::kTwoSidedFacesTurned, name_.c_str(), turned);
    }

    long long wireColourMaterial()
    {
        Cursor cursor(text_, body_);
        const Vec3 colour = cursor.findAtLevel("*WIREFRAME_COLOR") ? ReadVec3(cursor) : kDefaultWireColour;
        auto& colours = context_.wireColourMaterials;
        auto found = std::find(colours.begin(), colours.end(), colour);
        if (found == colours.end()) found = colours.insert(colours.end(), colour);
        return (long long)context_.fileMaterialCount + (long long)(found - colours.begin());
    }

    // One key per frame on every track the node has. The exporter gives a child's samples
    // in its parent's space; they are written in the scene's space, placed by the parent's
    // own "*NODE_TM", so the keys of every object are in the scene's space like its
    // "*TM_POS" (the hierarchy then adds each ancestor's motion from its rest). A parent
    // that is no object (a camera, a light, a helper) is not in the engine's hierarchy:
    // its motion is taken into the child's keys instead. Rotation keys are orientations
    // (quaternions) that turn the object from the pose its vertices are stored in.
    void readTracks()
    {
        context_.log.write(text::kSampleKeysWarning);
        NodeTransform parent, own;
        const bool child = !parentName_.empty() && context_.nodeTransform(parentName_, parent);
        context_.nodeTransform(name_, own);
        const NodeMotion carrier = child && !context_.isObject(parentName_)
                                       ? ReadNodeMotion(context_, parentName_, parent)
                                       : NodeMotion{};
        const bool carried = !carrier.positions.empty();
        Span animation{body_.end, body_.end};
        Cursor cursor(text_, body_);
        if (cursor.findAtLevel("*TM_ANIMATION")) animation = cursor.block();
        else if (!carried) return;
        const FrameRange& frames = context_.nodeFrames;
        Span track;
        const bool positionTrack = FindTrack(text_, animation, "*CONTROL_POS_TRACK", track);
        if ((record_.hasPositionKeys = positionTrack || carried)) {
            const Vec3 local = child ? parent.local(record_.position) : record_.position;
            std::vector<Vec3> keys = positionTrack
                                         ? InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_POS_SAMPLE"),
                                                                 frames, local)
                                         : std::vector<Vec3>(frames.count(), local);
            for (std::size_t f = 0; f < keys.size(); ++f)
                keys[f] = carried ? carrier.point(f, keys[f]) : child ? parent.point(keys[f]) : keys[f];
            record_.positionKeys = std::move(keys);
            context_.lastCount = std::uint32_t(record_.positionKeys.size());
        }
        const bool rotationTrack = FindTrack(text_, animation, "*CONTROL_ROT_TRACK", track);
        if ((record_.hasRotationKeys = rotationTrack || carried)) {
            const Quaternion parentRest = child ? parent.orientation() : Quaternion{};
            const Quaternion ownRest = own.orientation();
            const Quaternion localRest = vekmath::Multiply(vekmath::Conjugate(parentRest), ownRest);
            std::vector<Quaternion> local = rotationTrack
                                                ? OrientationEveryFrame(ReadRotationSamples(text_, track), frames, localRest)
                                                : std::vector<Quaternion>(frames.count(), localRest);
            record_.rotationKeys.clear();
            for (std::size_t f = 0; f < local.size(); ++f) {
                const Quaternion placed = carried ? carrier.orientations[f] : parentRest;
                const Quaternion q = vekmath::Normalized(
                    vekmath::Multiply(vekmath::Multiply(placed, local[f]), vekmath::Conjugate(ownRest)));
                record_.rotationKeys.push_back({q.x, q.y, q.z, q.w});
            }
            context_.lastCount = std::uint32_t(record_.rotationKeys.size());
        }
        if ((record_.hasScaleKeys = FindTrack(text_, animation, "*CONTROL_SCALE_TRACK", track))) {
            record_.scaleKeys =
                InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_SCALE_SAMPLE"), frames, restScale_);
            context_.lastCount = std::uint32_t(record_.scaleKeys.size());
        }
    }

    // One vertex set per frame 0..L, each frame taking the mesh sampled last at or before
    // its time, so the loader always finds L + 1 sets.
    void readMorphFrames()
    {
        if (!hasMorph_) return;
        context_.log.write(text::kExportingMorph);
        std::vector<std::size_t> starts;
        Cursor cursor(text_, morph_);
        while (cursor.find("*TIMEVALUE")) starts.push_back(cursor.position());
        if (starts.empty()) return;
        const std::uint64_t frameBytes = std::uint64_t(vertexCount_) * 12;
        context_.checkSize(std::uint64_t(context_.lastFrame + 1) * frameBytes + starts.size() * frameBytes);
        std::vector<std::pair<long long, std::vector<Vec3>>> samples;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Cursor frame(text_, {starts[i], i + 1 < starts.size() ? starts[i + 1] : morph_.end});
            const long long time = frame.integer();
            const Span list = frame.find("*MESH_VERTEX_LIST") ? frame.block() : Span{};
            std::vector<Vec3> vertices;
            vertices.reserve(std::size_t(vertexCount_));
            ForEachEntry(text_, list, "MESH_VERTEX", std::size_t(vertexCount_),
                         [&](Cursor& points, long long) { vertices.push_back(ReadVec3(points)); });
            if ((long long)vertices.size() < vertexCount_)
                context_.fail(FormatText(text::kFrameVertices, name_.c_str(), time, vertices.size(), vertexCount_));
            samples.emplace_back(time, std::move(vertices));
        }
        bool gaps = false;
        record_.morphFrames = SampleEveryFrame(std::move(samples), context_.lastFrame, context_.ticksPerFrame,
                                               std::vector<Vec3>(), gaps);
        CopySplitVertices(record_.morphFrames, splitSources_);
        if (gaps) context_.log.write(text::kMorphGaps, name_.c_str(), int(context_.lastFrame));
        context_.log.write(text::kMorphExported, int(record_.morphFrames.size()));
        context_.lastCount = std::uint32_t(record_.morphFrames.size());
    }

    SectionContext& context_;
    const AseText& text_;
    Span object_;
    std::size_t index_;
    MeshLinesAhead& meshLines_;
    Span body_;   // the object's block after its name
    std::string name_;
    std::string parentName_;    // as the file gives it (record_.parent may be cut)
    Vec3 restScale_{1, 1, 1};   // the node's own "*TM_SCALE"
    long long vertexCount_ = 0;
    long long faceCount_ = 0;
    Span morph_;
    bool hasMorph_ = false;
    std::vector<std::uint32_t> smoothingGroups_;   // of each face, from "*MESH_SMOOTHING"
    std::vector<std::uint16_t> splitSources_;      // the vertex each vertex added at a hard edge copies
    scenefile::ObjectRecord record_;
};

}  // namespace

std::uint32_t WriteObjects(SectionContext& context)
{
    MeshLinesAhead meshLines(context.text, context.layout.objects);
    return WriteRecords<ObjectReader>(context, context.layout.objects, "objects", scenefile::WriteObject, meshLines);
}

}  // namespace aseimport
