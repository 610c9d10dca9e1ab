// The ASE writer and mesh shapes shared by the sample show's scenes.
#include "VEK_ContentAse.h"
#include "VEK_Format.h"
#include "VEK_JpegWriter.h"
#include "VEK_OutputFile.h"
#include "VEK_PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace contentgen::ase {

double Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

namespace {
// Right-handed cross product. For a triangle's two edge vectors its length is twice the triangle's
// area, which the normals code relies on to weight faces by area.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero-length input, such as a degenerate face, yields +Z instead of dividing by zero; otherwise
// the result has length 1, e.g. (3, 0, 4) becomes (0.6, 0, 0.8).
V3 Normalised(V3 a)
{
    const double length = Length(a);
    return length > 0 ? a * (1.0 / length) : V3{0, 0, 1};
}
}  // namespace

// Splits the quad a-b-c-d along the diagonal a–c into (a,b,c) and (c,d,a), both wound the same
// way, and pushes one material id per triangle so materialIds stays one per face. UV faces are not
// touched; each shape adds its own.
void Mesh::quad(int a, int b, int c, int d, int id)
{
    faces.push_back({a, b, c});
    faces.push_back({c, d, a});
    materialIds.push_back(id);
    materialIds.push_back(id);
}

void Mesh::append(const Mesh& other, int id)
{
    // Bases are taken before anything is inserted, so the other mesh's indices land past this
    // mesh's own: with 8 vertices already here, a face {0,1,2} of the other becomes {8,9,10}.
    const int vertexBase = int(vertices.size()), uvBase = int(uvs.size());
    // Pads (or cuts) the smooth flags to this mesh's face count with flat entries, so the flags
    // appended next line up with the appended faces.
    smooth.resize(faces.size(), false);
    // Faces of the other mesh beyond the end of its smooth list count as flat.
    for (std::size_t f = 0; f < other.faces.size(); ++f) smooth.push_back(f < other.smooth.size() && other.smooth[f]);
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (std::size_t f = 0; f < other.faces.size(); ++f) {
        const auto& face = other.faces[f];
        // The other mesh needs one UV face per face, since both are read at the same index.
        const auto& uvFace = other.uvFaces[f];
        faces.push_back({face[0] + vertexBase, face[1] + vertexBase, face[2] + vertexBase});
        uvFaces.push_back({uvFace[0] + uvBase, uvFace[1] + uvBase, uvFace[2] + uvBase});
        materialIds.push_back(id);
    }
}

// Builds (columns + 1) × (rows + 1) vertices, row by row with the column varying fastest, then two
// triangles per cell; columns and rows must be at least 1.
Mesh Grid(V3 origin, V3 across, V3 up, int columns, int rows, double tiles)
{
    Mesh mesh;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            // u and v run from 0 to 1 across the grid; the UVs scale them by tiles, so tiles 4
            // gives coordinates 0..4 and the texture repeats four times.
            const double u = double(c) / columns, v = double(r) / rows;
            mesh.vertices.push_back(origin + across * u + up * v);
            mesh.uvs.push_back({u * tiles, v * tiles, 0});
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // a is the cell's corner at (c, r), b the next one along, d the one a row up and e
            // diagonal. With columns 2, the first cell gives a 0, b 1, d 3, e 4.
            const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
            mesh.quad(a, b, e, d, 0);
        }
    // There is one UV per vertex at the same index, so the UV faces are the faces themselves.
    mesh.uvFaces = mesh.faces;
    return mesh;
}

Mesh Box(V3 centre, V3 half)
{
    Mesh mesh;
    // Corner lists for the four sides and then top and bottom. Each list is ordered so the cross
    // product of its first edges points out of the box, e.g. {0,1,5,4} faces −y and {4,5,7,6}
    // faces +z.
    const int sides[6][4] = {{0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}, {4, 5, 7, 6}, {2, 3, 1, 0}};
    // Bit 0 of the index picks +x, bit 1 +y and bit 2 +z; e.g. index 5 (binary 101) is the corner
    // at +x, −y, +z.
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({centre.x + (i & 1 ? half.x : -half.x), centre.y + (i & 2 ? half.y : -half.y),
                                 centre.z + (i & 4 ? half.z : -half.z)});
    // The same four texture corners serve every side, so each side shows the whole texture once.
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int side = 0; side < 6; ++side) {
        mesh.quad(sides[side][0], sides[side][1], sides[side][2], sides[side][3], side < 4 ? 0 : 1);
        // These follow quad's split (a,b,c), (c,d,a), so corner a gets UV 0, b 1, c 2 and d 3. The
        // box sets no smooth flags, so all its faces are lit flat.
        mesh.uvFaces.push_back({0, 1, 2});
        mesh.uvFaces.push_back({2, 3, 0});
    }
    return mesh;
}

// theta runs from 0 at the +Z pole to π at the −Z pole; phi runs once around the Z axis.
Mesh Sphere(V3 centre, double radius, int slices, int stacks)
{
    Mesh mesh;
    // Builds (stacks + 1) × (slices + 1) vertices. The column i = slices repeats the position of i
    // = 0 so that seam can carry u = 1, and each pole is repeated once per column.
    for (int s = 0; s <= stacks; ++s)
        for (int i = 0; i <= slices; ++i) {
            const double theta = kPi * s / stacks, phi = 2 * kPi * i / slices;
            mesh.vertices.push_back({centre.x + radius * std::sin(theta) * std::cos(phi),
                                     centre.y + radius * std::sin(theta) * std::sin(phi),
                                     centre.z + radius * std::cos(theta)});
            // v is 1 at the top pole and 0 at the bottom.
            mesh.uvs.push_back({double(i) / slices, 1.0 - double(s) / stacks, 0});
        }
    for (int s = 0; s < stacks; ++s)
        for (int i = 0; i < slices; ++i) {
            const int a = s * (slices + 1) + i, b = a + 1, d = a + slices + 1, e = d + 1;
            // Corners are taken in the opposite order to Grid's so the triangles face outward.
            // Next to a pole one triangle of each quad has two corners on the same point, so its
            // cross product is zero: it adds nothing to the smooth sums and its face normal falls
            // back to +Z.
            mesh.quad(a, d, e, b, 0);
        }
    mesh.uvFaces = mesh.faces;
    // Every face is smooth; the normals code joins the seam's and poles' repeated vertices by
    // position.
    mesh.smooth.assign(mesh.faces.size(), true);
    return mesh;
}

// Three tab-separated values with four decimals, e.g. (1, 0.5, −2) gives
// "1.0000\t0.5000\t-2.0000".
std::string Point(V3 p) { return FormatText("%.4f\t%.4f\t%.4f", p.x, p.y, p.z); }
std::string Rotation(V3 axis, double angle) { return Point(axis) + FormatText("\t%.4f", angle); }
// A uniform scale s on all three axes, followed by four zero fields.
std::string Scale(double s) { return FormatText("%.4f\t%.4f\t%.4f\t0.0000\t0.0000\t0.0000\t0.0000", s, s, s); }

// ---- the text ---------------------------------------------------------------------------------

void AseText::line(int depth, const char* format, ...)
{
    // Each depth level is one tab of indentation.
    text_.append(std::size_t(depth), '\t');
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    // A formatted line longer than 511 characters is cut short by vsnprintf.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    text_ += buffer;
    text_ += '\n';
}

// Writes an identity rotation with unit scale, so the node's matrix only moves it to position. The
// position appears both as the matrix's translation row and as TM_POS.
void AseText::nodeTransform(int depth, const std::string& name, V3 position)
{
    open(depth, "NODE_TM");
    line(depth + 1, "*NODE_NAME \"%s\"", name.c_str());
    line(depth + 1, "*INHERIT_POS 0 0 0");
    line(depth + 1, "*INHERIT_ROT 0 0 0");
    line(depth + 1, "*INHERIT_SCL 0 0 0");
    line(depth + 1, "*TM_ROW0 1.0000\t0.0000\t0.0000");
    line(depth + 1, "*TM_ROW1 0.0000\t1.0000\t0.0000");
    line(depth + 1, "*TM_ROW2 0.0000\t0.0000\t1.0000");
    line(depth + 1, "*TM_ROW3 %s", Point(position).c_str());
    line(depth + 1, "*TM_POS %s", Point(position).c_str());
    line(depth + 1, "*TM_ROTAXIS 0.0000\t0.0000\t0.0000");
    line(depth + 1, "*TM_ROTANGLE 0.0000");
    line(depth + 1, "*TM_SCALE 1.0000\t1.0000\t1.0000");
    line(depth + 1, "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000");
    line(depth + 1, "*TM_SCALEAXISANG 0.0000");
    close(depth);
}

void AseText::vertexList(int depth, const std::vector<V3>& vertices)
{
    open(depth, "MESH_VERTEX_LIST");
    for (std::size_t i = 0; i < vertices.size(); ++i)
        line(depth + 1, "*MESH_VERTEX %4zu\t%s", i, Point(vertices[i]).c_str());
    close(depth);
}

// Blocks are written in a fixed order: counts, vertices, faces, texture vertices, texture faces, a
// zero colour-vertex count, then normals.
void AseText::mesh(int depth, const Mesh& mesh, int time)
{
    open(depth, "MESH");
    line(depth + 1, "*TIMEVALUE %d", time);
    line(depth + 1, "*MESH_NUMVERTEX %zu", mesh.vertices.size());
    line(depth + 1, "*MESH_NUMFACES %zu", mesh.faces.size());
    vertexList(depth + 1, mesh.vertices);
    open(depth + 1, "MESH_FACE_LIST");
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        // Every face gets smoothing group 1 and the same edge flags; whether it looks flat or
        // smooth comes from the explicit normals instead. materialIds must hold an entry for every
        // face.
        line(depth + 2, "*MESH_FACE %4zu:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID %d",
             f, face[0], face[1], face[2], mesh.materialIds[f]);
    }
    close(depth + 1);
    line(depth + 1, "*MESH_NUMTVERTEX %zu", mesh.uvs.size());
    open(depth + 1, "MESH_TVERTLIST");
    for (std::size_t i = 0; i < mesh.uvs.size(); ++i) line(depth + 2, "*MESH_TVERT %zu\t%s", i, Point(mesh.uvs[i]).c_str());
    close(depth + 1);
    line(depth + 1, "*MESH_NUMTVFACES %zu", mesh.uvFaces.size());
    open(depth + 1, "MESH_TFACELIST");
    for (std::size_t f = 0; f < mesh.uvFaces.size(); ++f)
        line(depth + 2, "*MESH_TFACE %zu\t%d\t%d\t%d", f, mesh.uvFaces[f][0], mesh.uvFaces[f][1], mesh.uvFaces[f][2]);
    close(depth + 1);
    line(depth + 1, "*MESH_NUMCVERTEX 0");
    normals(depth + 1, mesh);
    close(depth);
}

// A corner of a flat face takes the face's normal; a corner of a smooth face the mean of
// the smooth faces at its place (a sphere's seam repeats its vertices), weighted by their
// areas, so a sphere is lit round and a box keeps its edges.
void AseText::normals(int depth, const Mesh& mesh)
{
    // Left unnormalised, so summing these weights each face by its area.
    const auto faceNormal = [&](const std::array<int, 3>& face) {
        return Cross(mesh.vertices[face[1]] - mesh.vertices[face[0]], mesh.vertices[face[2]] - mesh.vertices[face[0]]);
    };
    const auto isSmooth = [&](std::size_t f) { return f < mesh.smooth.size() && mesh.smooth[f]; };
    // Rounds a position to 1e-4 units so that repeated vertices whose coordinates differ by
    // rounding share one key: 0.99999 and 1.00001 both become 10000.
    const auto place = [&](int vertex) {
        const V3 p = mesh.vertices[std::size_t(vertex)];
        return std::array<long long, 3>{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
    };
    std::map<std::array<long long, 3>, V3> placeNormals;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
        if (isSmooth(f))
            for (int corner : mesh.faces[f]) {
                // The first smooth face at a place starts its sum at zero; every further smooth
                // face of this mesh that touches the same place adds to it.
                V3& sum = placeNormals.try_emplace(place(corner), V3{0, 0, 0}).first->second;
                sum = sum + faceNormal(mesh.faces[f]);
            }
    open(depth, "MESH_NORMALS");
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        // The face normal itself is always the flat one, even for smooth faces.
        const V3 normal = Normalised(faceNormal(face));
        line(depth + 1, "*MESH_FACENORMAL %zu\t%s", f, Point(normal).c_str());
        for (int corner : face) {
            // Every corner of a smooth face has a sum from the first pass. Flat faces repeat their
            // face normal at each corner, which keeps the box's edges sharp.
            const V3 cornerNormal = isSmooth(f) ? Normalised(placeNormals[place(corner)]) : normal;
            // Written with the corner's vertex index, once per face corner, so a vertex shared by
            // several faces is listed several times.
            line(depth + 2, "*MESH_VERTEXNORMAL %d\t%s", corner, Point(cornerNormal).c_str());
        }
    }
    close(depth);
}

// One sample per frame from 0 to lastFrame inclusive, stamped in ticks: frame 3 is time 480.
void AseText::track(int depth, const char* kind, const std::function<std::string(int)>& sample)
{
    line(depth, "*CONTROL_%s_TRACK {", kind);
    for (int frame = 0; frame <= lastFrame_; ++frame)
        line(depth + 1, "*CONTROL_%s_SAMPLE %d\t%s", kind, frame * kTicksPerFrame, sample(frame).c_str());
    close(depth);
}

// ---- records ----------------------------------------------------------------------------------

void SceneInfo(AseText& ase, const char* maxFile, V3 ambient)
{
    // The header and scene block come before every other record; the frame range comes from the
    // writer's lastFrame.
    ase.line(0, "*3DSMAX_ASCIIEXPORT\t200");
    ase.line(0, "*COMMENT \"AsciiExport Version  2,00 - vekcontent sample scene\"");
    ase.open(0, "SCENE");
    ase.line(1, "*SCENE_FILENAME \"%s\"", maxFile);
    ase.line(1, "*SCENE_FIRSTFRAME 0");
    ase.line(1, "*SCENE_LASTFRAME %d", ase.lastFrame());
    ase.line(1, "*SCENE_FRAMESPEED 30");
    ase.line(1, "*SCENE_TICKSPERFRAME %d", kTicksPerFrame);
    ase.line(1, "*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
    ase.line(1, "*SCENE_AMBIENT_STATIC %s", Point(ambient).c_str());
    ase.close(0);
}

namespace {
// Colours as the artist sets them in Max (the converter writes them for the engine). The
// ambient colour is the diffuse one, lit by the scene's ambient light; the highlight is a
// broad grey one (specular level 100 %, glossiness 23: exponent 5).

// A map block of a Max material that shows a bitmap: the diffuse map (sub-number 1) or the
// opacity map (6).
void BitmapMap(AseText& ase, int depth, const char* kind, int subNumber, const char* bitmap)
{
    ase.open(depth, kind);
    ase.line(depth + 1, "*MAP_NAME \"Map %s\"", bitmap);
    ase.line(depth + 1, "*MAP_CLASS \"Bitmap\"");
    ase.line(depth + 1, "*MAP_SUBNO %d", subNumber);
    ase.line(depth + 1, "*MAP_AMOUNT 1.0000");
    // Only the bitmap's file name varies; it is written under a fixed Max maps directory.
    ase.line(depth + 1, "*BITMAP \"C:\\3dsmax\\maps\\%s\"", bitmap);
    ase.line(depth + 1, "*MAP_TYPE Screen");
    ase.line(depth + 1, "*BITMAP_FILTER Pyramidal");
    ase.close(depth);
}

void SurfaceLines(AseText& ase, int depth, const Surface& surface, bool withSelfIllumination)
{
    const V3 d = surface.diffuse;
    ase.line(depth, "*MATERIAL_AMBIENT %s", Point(d).c_str());
    ase.line(depth, "*MATERIAL_DIFFUSE %s", Point(d).c_str());
    ase.line(depth, "*MATERIAL_SPECULAR %s", Point({0.5, 0.5, 0.5}).c_str());
    ase.line(depth, "*MATERIAL_SHINE 0.2322");
    ase.line(depth, "*MATERIAL_SHINESTRENGTH 1.0000");
    ase.line(depth, "*MATERIAL_TRANSPARENCY %.4f", surface.transparency);
    ase.line(depth, "*MATERIAL_WIRESIZE 1.0000");
    ase.line(depth, "*MATERIAL_SHADING Blinn");
    ase.line(depth, "*MATERIAL_XP_FALLOFF 0.0000");
    // Left out for the top level of a multi/sub-object material; its sub-materials carry their
    // own.
    if (withSelfIllumination) ase.line(depth, "*MATERIAL_SELFILLUM %.4f", surface.selfIllumination);
    ase.line(depth, "*MATERIAL_FALLOFF In");
    ase.line(depth, "*MATERIAL_XP_TYPE Filter");
    // A map block is written only when its bitmap name is set.
    if (surface.bitmap) BitmapMap(ase, depth, "MAP_DIFFUSE", 1, surface.bitmap);
    if (surface.opacityBitmap) BitmapMap(ase, depth, "MAP_OPACITY", 6, surface.opacityBitmap);
}
}  // namespace

// A material's position in this list is the number an object's MATERIAL_REF gives; a face's
// material id then picks among that material's sub-materials.
void MaterialList(AseText& ase, const std::vector<MaterialSpec>& materials)
{
    ase.open(0, "MATERIAL_LIST");
    ase.line(1, "*MATERIAL_COUNT %zu", materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const MaterialSpec& material = materials[i];
        const bool multi = !material.subMaterials.empty();
        ase.line(1, "*MATERIAL %zu {", i);
        ase.line(2, "*MATERIAL_NAME \"%s\"", material.name);
        ase.line(2, "*MATERIAL_CLASS \"%s\"", multi ? "Multi/Sub-Object" : "Standard");
        // The top level of a multi material still gets a full surface from material.surface, just
        // without self-illumination.
        SurfaceLines(ase, 2, material.surface, !multi);
        if (multi) {
            ase.line(2, "*NUMSUBMTLS %zu", material.subMaterials.size());
            for (std::size_t s = 0; s < material.subMaterials.size(); ++s) {
                ase.line(2, "*SUBMATERIAL %zu {", s);
                ase.line(3, "*MATERIAL_NAME \"%s\"", material.subMaterials[s].first);
                ase.line(3, "*MATERIAL_CLASS \"Standard\"");
                SurfaceLines(ase, 3, material.subMaterials[s].second, true);
                // Closes the SUBMATERIAL block opened at the same depth.
                ase.close(2);
            }
        }
        ase.close(1);
    }
    ase.close(0);
}

namespace {
void NodeAnimation(AseText& ase, const std::string& name, const NodeTracks& tracks)
{
    // An object with no tracks gets no TM_ANIMATION block at all.
    if (!tracks.any()) return;
    ase.open(1, "TM_ANIMATION");
    ase.line(2, "*NODE_NAME \"%s\"", name.c_str());
    if (tracks.position) ase.track(2, "POS", tracks.position);
    if (tracks.rotation) ase.track(2, "ROT", tracks.rotation);
    if (tracks.scale) ase.track(2, "SCALE", tracks.scale);
    ase.close(1);
}

// Calls morph once per frame; each frame block holds vertex counts and positions only, with no
// faces, UVs or normals.
void MorphAnimation(AseText& ase, const std::function<Mesh(int)>& morph)
{
    ase.open(1, "MESH_ANIMATION");
    for (int frame = 0; frame <= ase.lastFrame(); ++frame) {
        const Mesh mesh = morph(frame);
        ase.open(2, "MESH");
        ase.line(3, "*TIMEVALUE %d", frame * kTicksPerFrame);
        ase.line(3, "*MESH_NUMVERTEX %zu", mesh.vertices.size());
        ase.line(3, "*MESH_NUMFACES %zu", mesh.faces.size());
        ase.vertexList(3, mesh.vertices);
        ase.close(2);
    }
    ase.close(1);
}
}  // namespace

// The node transform takes the pivot, while the mesh vertices are written as given, at time 0.
// Animation follows the properties, and the material reference comes last.
void GeomObject(AseText& ase, const ObjectSpec& object)
{
    ase.open(0, "GEOMOBJECT");
    ase.line(1, "*NODE_NAME \"%s\"", object.name.c_str());
    // A root object has an empty parent and gets no NODE_PARENT line.
    if (!object.parent.empty()) ase.line(1, "*NODE_PARENT \"%s\"", object.parent.c_str());
    ase.nodeTransform(1, object.name, object.pivot);
    ase.mesh(1, object.mesh, 0);
    ase.line(1, "*PROP_MOTIONBLUR 0");
    ase.line(1, "*PROP_CASTSHADOW 1");
    ase.line(1, "*PROP_RECVSHADOW 1");
    NodeAnimation(ase, object.name, object.tracks);
    if (object.morph) MorphAnimation(ase, object.morph);
    ase.line(1, "*MATERIAL_REF %d", object.material);
    ase.close(0);
}

namespace {
void CameraSettings(AseText& ase, int depth, int frame, double fov, double distance)
{
    ase.open(depth, "CAMERA_SETTINGS");
    ase.line(depth + 1, "*TIMEVALUE %d", frame * kTicksPerFrame);
    ase.line(depth + 1, "*CAMERA_NEAR 0.0000");
    // Every camera gets the same clip range, from 0 to 1000.
    ase.line(depth + 1, "*CAMERA_FAR 1000.0000");
    ase.line(depth + 1, "*CAMERA_FOV %.4f", fov);
    ase.line(depth + 1, "*CAMERA_TDIST %.4f", distance);
    ase.close(depth);
}
}  // namespace

void TargetCamera(AseText& ase, const CameraSpec& camera)
{
    // When a function of the frame is given, its frame-0 value replaces the fixed eye or target.
    const V3 eye = camera.eyeAt ? camera.eyeAt(0) : camera.eye;
    const V3 target = camera.targetAt ? camera.targetAt(0) : camera.target;
    // Taken once from the frame-0 positions and reused for every frame's settings: eye (0,0,0) and
    // target (3,4,0) give 5.
    const double distance = Length(target - eye);
    const auto fovAt = [&](int frame) { return camera.fovAt ? camera.fovAt(frame) : camera.fov; };
    ase.open(0, "CAMERAOBJECT");
    ase.line(1, "*NODE_NAME \"%s\"", camera.name.c_str());
    ase.line(1, "*CAMERA_TYPE Target");
    ase.nodeTransform(1, camera.name, eye);
    // The target is written as a second transform named after the camera plus ".Target"; its track
    // below uses the same name.
    ase.nodeTransform(1, camera.name + ".Target", target);
    CameraSettings(ase, 1, 0, fovAt(0), distance);
    // A per-frame settings block is written only when the field of view is a function of the
    // frame.
    if (camera.fovAt) {
        ase.open(1, "CAMERA_ANIMATION");
        for (int frame = 0; frame <= ase.lastFrame(); ++frame) CameraSettings(ase, 2, frame, fovAt(frame), distance);
        ase.close(1);
    }
    if (camera.eyeAt)
        NodeAnimation(ase, camera.name, {[&](int frame) { return Point(camera.eyeAt(frame)); }, nullptr, nullptr});
    if (camera.targetAt)
        NodeAnimation(ase, camera.name + ".Target",
                      {[&](int frame) { return Point(camera.targetAt(frame)); }, nullptr, nullptr});
    ase.close(0);
}

void OmniLight(AseText& ase, const char* name, V3 position, V3 colour, const std::function<V3(int)>& positionAt)
{
    ase.open(0, "LIGHTOBJECT");
    ase.line(1, "*NODE_NAME \"%s\"", name);
    ase.line(1, "*LIGHT_TYPE Omni");
    // When positionAt is given, its frame-0 value replaces position. Colour and intensity do not
    // change over time.
    ase.nodeTransform(1, name, positionAt ? positionAt(0) : position);
    ase.line(1, "*LIGHT_SHADOWS Off");
    ase.line(1, "*LIGHT_USELIGHT 1");
    ase.open(1, "LIGHT_SETTINGS");
    ase.line(2, "*TIMEVALUE 0");
    ase.line(2, "*LIGHT_COLOR %s", Point(colour).c_str());
    ase.line(2, "*LIGHT_INTENS 1.0000");
    ase.close(1);
    if (positionAt) NodeAnimation(ase, name, {[&](int frame) { return Point(positionAt(frame)); }, nullptr, nullptr});
    ase.close(0);
}

// ---- files ------------------------------------------------------------------------------------

bool WriteTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::string error;
    // On failure the writer's message goes to stderr and false is returned.
    if (outputfile::WriteAtomically(path.string(), text.data(), text.size(), error)) return true;
    std::fprintf(stderr, "vekcontent: %s\n", error.c_str());
    return false;
}

bool WriteTexture(const std::filesystem::path& path, const std::function<V3(int, int)>& shade)
{
    constexpr int side = kTextureSide;
    // Pixels are stored as RGB, with rows from the top.
    std::vector<unsigned char> rgb(std::size_t(side) * side * 3);
    // Clamps to 0..1 and rounds to a byte: 0.5 gives 128, 1.2 gives 255 and −0.1 gives 0.
    const auto byte = [](double v) { return static_cast<unsigned char>(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0 + 0.5); };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const V3 colour = shade(x, y);
            unsigned char* p = &rgb[(std::size_t(y) * side + std::size_t(x)) * 3];
            p[0] = byte(colour.x);
            p[1] = byte(colour.y);
            p[2] = byte(colour.z);
        }
    std::string error;
    // A ".png" extension selects PNG; any other extension is written as JPEG at quality 90.
    if (path.extension() == ".png") {
        // The PNG writer takes rows bottom first, as GL reads them back.
        std::vector<unsigned char> bottomUp(rgb.size());
        const std::size_t row = std::size_t(side) * 3;
        for (int y = 0; y < side; ++y)
            std::copy_n(&rgb[std::size_t(y) * row], row, &bottomUp[std::size_t(side - 1 - y) * row]);
        if (WriteBottomUpPng(path.string(), bottomUp.data(), side, side, error)) return true;
    } else if (WriteJpegFile(path.string(), rgb.data(), side, side, JpegWriteOptions{90})) {
        return true;
    }
    // The JPEG branch fills no error text, so its message names only the path.
    std::fprintf(stderr, "vekcontent: cannot write %s %s\n", path.c_str(), error.c_str());
    return false;
}

}  // namespace contentgen::ase
