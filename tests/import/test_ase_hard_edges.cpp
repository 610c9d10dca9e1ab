// Hard edges: 3ds Max gives each face corner a normal of its own (or, without normals,
// says by smoothing groups which faces share one), while the scene file keeps one normal
// per vertex. Every corner must end on a vertex at its own place with its own normal: a
// vertex whose corners disagree is split, one whose corners agree is left as it was.
#include "AseMeshText.h"
#include "AseTestSupport.h"
#include "ase/VEK_AseHardEdges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {
using namespace asetest;
using scenefile::Vec3;

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The corner normal a case expects for face f's corner k (k: 0 a, 1 b, 2 c).
using ExpectedCorner = std::function<Vec3(std::size_t f, std::size_t k)>;

// Every corner sits where the file put it and carries the normal the case expects; the
// vertices are as many as the case says, those of the file first and unchanged.
void ExpectCorners(const AseMesh& mesh, const scenefile::ObjectRecord& object, std::size_t vertexCount,
                   const ExpectedCorner& expected)
{
    ASSERT_EQ(object.vertices.size(), vertexCount);
    ASSERT_EQ(object.vertexNormals.size(), vertexCount);
    ASSERT_EQ(object.faces.size(), mesh.faces.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) EXPECT_EQ(object.vertices[i], mesh.vertices[i]);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const std::uint16_t written[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
        const std::uint16_t kept[3] = {object.faces[f].a, object.faces[f].b, object.faces[f].c};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string what = "face " + std::to_string(f) + " corner " + std::to_string(k);
            EXPECT_EQ(object.vertices.at(kept[k]), mesh.vertices[written[k]]) << what;
            ExpectNear(object.vertexNormals.at(kept[k]), expected(f, k), what);
        }
    }
}

Vec3 CornerDiagonal(const AseMesh& cube, std::uint16_t vertex)
{
    const Vec3& p = cube.vertices[vertex];
    return Unit(p);
}

TEST(AseHardEdges, CornersWithTheirOwnNormalsGetVerticesOfTheirOwn)
{
    const struct {
        const char* what;
        std::function<Vec3(const AseMesh&, std::size_t f, std::size_t k)> corner;
        std::size_t vertices;
    } cases[] = {
        {"flat cube: each corner its side's normal", [](const AseMesh&, std::size_t f, std::size_t) {
             return CubeSideNormal(int(f / 2));
         }, 24},
        {"smooth cube: every corner of a vertex the diagonal", [](const AseMesh& cube, std::size_t f, std::size_t k) {
             const MeshFace& face = cube.faces[f];
             return CornerDiagonal(cube, k == 0 ? face.a : k == 1 ? face.b : face.c);
         }, 8},
        {"one hard side (+z), the rest smooth", [](const AseMesh& cube, std::size_t f, std::size_t k) {
             const MeshFace& face = cube.faces[f];
             return f / 2 == 5 ? CubeSideNormal(5) : CornerDiagonal(cube, k == 0 ? face.a : k == 1 ? face.b : face.c);
         }, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AseMesh cube = Cube();
        for (std::size_t f = 0; f < cube.faces.size(); ++f)
            cube.cornerNormals.push_back({c.corner(cube, f, 0), c.corner(cube, f, 1), c.corner(cube, f, 2)});
        const auto scene = ConvertAndRead(AseMeshScene(cube));
        ASSERT_EQ(scene.objects.size(), 1u);
        ExpectCorners(cube, scene.objects[0], c.vertices,
                      [&](std::size_t f, std::size_t k) { return c.corner(cube, f, k); });
        for (std::size_t f = 0; f < cube.faces.size(); ++f)
            ExpectNear(scene.objects[0].faceNormals[f], CubeSideNormal(int(f / 2)), "face normal");
    }
}

// A mesh whose corners agree at every vertex is written exactly as when each vertex's
// normal is given once: no vertex is split, no index moves.
TEST(AseHardEdges, AgreeingCornersLeaveTheFileAsItWas)
{
    AseMesh everyCorner = Cube();
    for (const MeshFace& face : everyCorner.faces)
        everyCorner.cornerNormals.push_back({CornerDiagonal(everyCorner, face.a), CornerDiagonal(everyCorner, face.b),
                                             CornerDiagonal(everyCorner, face.c)});
    // The same text keeping only the first normal line of each vertex.
    const std::string text = AseMeshScene(everyCorner);
    std::string oncePerVertex;
    std::vector<bool> given(everyCorner.vertices.size(), false);
    for (std::size_t at = 0, end = 0; at < text.size(); at = end) {
        end = text.find('\n', at) + 1;
        const std::string line = text.substr(at, end - at);
        const std::size_t keyword = line.find("*MESH_VERTEXNORMAL ");
        if (keyword != std::string::npos) {
            const auto vertex = std::size_t(std::atoi(line.c_str() + keyword + 19));
            if (given.at(vertex)) continue;
            given[vertex] = true;
        }
        oncePerVertex += line;
    }
    ASSERT_LT(oncePerVertex.size(), text.size());
    const aseimport::ConvertResult split = Convert(AseMeshScene(everyCorner));
    const aseimport::ConvertResult once = Convert(oncePerVertex);
    ASSERT_TRUE(split.ok && once.ok) << split.message << once.message;
    EXPECT_EQ(split.bytes, once.bytes);
    ASSERT_EQ(ReadBack(split.bytes).objects.at(0).vertices.size(), 8u);
}

// Without normals in the file, the smoothing groups decide: faces sharing a group share
// their corners' normal (the sum of their normals weighted by their angle at the vertex),
// a face in no group is flat.
TEST(AseHardEdges, SmoothingGroupsDecideWithoutNormals)
{
    const auto topAndFront = [](int side) { return side == 5 ? "1,2" : side == 2 ? "2" : nullptr; };
    const struct {
        const char* what;
        std::function<std::string(int side)> groups;
        std::function<Vec3(const AseMesh&, std::size_t f, std::size_t k)> corner;
        std::size_t vertices;
    } cases[] = {
        {"a group per side: flat", [](int side) { return std::to_string(side + 1); },
         [](const AseMesh&, std::size_t f, std::size_t) { return CubeSideNormal(int(f / 2)); }, 24},
        {"no groups: flat", [](int) { return std::string(); },
         [](const AseMesh&, std::size_t f, std::size_t) { return CubeSideNormal(int(f / 2)); }, 24},
        {"one group: smooth", [](int) { return std::string("1"); },
         [](const AseMesh& cube, std::size_t f, std::size_t k) {
             const MeshFace& face = cube.faces[f];
             return CornerDiagonal(cube, k == 0 ? face.a : k == 1 ? face.b : face.c);
         }, 8},
        // Top (+z, groups 1 and 2) and front (-y, group 2) are smooth across their edge;
        // the other sides are flat in groups of their own. The two vertices of that edge
        // have two normals, the six others three.
        {"groups listed with a comma", [&](int side) {
             const char* shared = topAndFront(side);
             return shared ? std::string(shared) : std::to_string(side + 3);
         },
         [&](const AseMesh& cube, std::size_t f, std::size_t k) {
             const int side = int(f / 2);
             const MeshFace& face = cube.faces[f];
             const Vec3& p = cube.vertices[k == 0 ? face.a : k == 1 ? face.b : face.c];
             const bool onEdge = p.z > 0 && p.y < 0;
             return topAndFront(side) && onEdge ? Unit({0, -1, 1}) : CubeSideNormal(side);
         }, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AseMesh cube = Cube();
        for (std::size_t f = 0; f < cube.faces.size(); ++f) cube.faces[f].smoothing = c.groups(int(f / 2));
        const auto scene = ConvertAndRead(AseMeshScene(cube));
        ASSERT_EQ(scene.objects.size(), 1u);
        ExpectCorners(cube, scene.objects[0], c.vertices,
                      [&](std::size_t f, std::size_t k) { return c.corner(cube, f, k); });
    }
}

TEST(AseHardEdges, SmoothingGroupValues)
{
    const struct {
        const char* value;
        std::uint32_t groups;
    } cases[] = {
        {"1", 1u},           {"1,2", 3u},        {"32", 1u << 31},  {"3,32,1", (1u << 2) | (1u << 31) | 1u},
        {"", 0u},            {"0", 0u},          {"33", 0u},        {"99999999999999999999", 0u},
        {"*MESH_MTLID", 0u}, {"2,x", 2u},        {",", 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(aseimport::SmoothingGroups(c.value), c.groups) << c.value;
}

// The split says so in "debug.log", and the vertices it adds follow the mesh animation.
TEST(AseHardEdges, SplitVerticesAreLoggedAndMorphWithTheirOriginals)
{
    AseMesh cube = Cube();
    for (std::size_t f = 0; f < cube.faces.size(); ++f)
        cube.cornerNormals.push_back({CubeSideNormal(int(f / 2)), CubeSideNormal(int(f / 2)), CubeSideNormal(int(f / 2))});
    std::string text = AseMeshScene(cube);
    // Two frames; at the second every vertex is raised by its index.
    std::string animation = "\t*MESH_ANIMATION {\n";
    for (int frame = 0; frame < 2; ++frame) {
        animation += "\t\t*MESH {\n\t\t\t*TIMEVALUE " + std::to_string(frame * 160) +
                     "\n\t\t\t*MESH_NUMVERTEX 8\n\t\t\t*MESH_NUMFACES 12\n\t\t\t*MESH_VERTEX_LIST {\n";
        for (int v = 0; v < 8; ++v) {
            const Vec3& p = cube.vertices[std::size_t(v)];
            char line[128];
            std::snprintf(line, sizeof line, "\t\t\t\t*MESH_VERTEX %d\t%.1f\t%.1f\t%.1f\n", v, double(p.x),
                          double(p.y), double(p.z + float(frame * v)));
            animation += line;
        }
        animation += "\t\t\t}\n\t\t}\n";
    }
    text = Replace(Replace(text, "*SCENE_LASTFRAME 0", "*SCENE_LASTFRAME 1"), "\t*MATERIAL_REF 0",
                   animation + "\t*MATERIAL_REF 0");
    TempDir folder;
    std::string log;
    const auto scene = ReadBack(ConvertLogged(text, folder, log));
    ASSERT_EQ(scene.objects.size(), 1u);
    const scenefile::ObjectRecord& object = scene.objects[0];
    EXPECT_NE(log.find("\nObject Mesh: 16 vertices added where faces meet at a hard edge"), std::string::npos) << log;
    ASSERT_EQ(object.morphFrames.size(), 2u);
    for (const auto& frame : object.morphFrames) ASSERT_EQ(frame.size(), 24u);
    for (std::size_t f = 0; f < cube.faces.size(); ++f) {
        const std::uint16_t written[3] = {cube.faces[f].a, cube.faces[f].b, cube.faces[f].c};
        const std::uint16_t kept[3] = {object.faces[f].a, object.faces[f].b, object.faces[f].c};
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3& p = cube.vertices[written[k]];
            EXPECT_EQ(object.morphFrames[1][kept[k]], (Vec3{p.x, p.y, p.z + float(written[k])}))
                << "face " << f << " corner " << k;
        }
    }
}

}  // namespace

namespace {
// A face of a two-sided material whose normals point against its winding is wound the
// other way (its texture corners with it), so the engine lights each side by the normal
// facing out of it; the normals stay as the file gives them. Faces of one-sided materials
// and faces agreeing with their normals keep their winding.
TEST(AseTwoSided, FacesAreWoundTheWayTheirNormalsPoint)
{
    const struct {
        const char* what;
        bool twoSided, woundAway, withNormals, turned;
    } cases[] = {
        {"two-sided, wound against its normals", true, true, true, true},
        {"two-sided, wound with its normals", true, false, true, false},
        {"one-sided, wound against its normals", false, true, true, false},
        {"two-sided without normals (they follow the winding)", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AseMesh leaf = Leaf(c.woundAway);
        if (c.twoSided) leaf.materialLines = "\t\t*MATERIAL_TWOSIDED\n";
        if (!c.withNormals) leaf.cornerNormals.clear();
        TempDir folder;
        std::string log;
        const auto scene = ReadBack(ConvertLogged(AseMeshScene(leaf), folder, log));
        ASSERT_EQ(scene.objects.size(), 1u);
        const scenefile::ObjectRecord& object = scene.objects[0];
        ASSERT_EQ(object.faces.size(), 2u);
        ASSERT_EQ(object.vertices.size(), 4u) << "the corners agree: nothing is split";
        for (std::size_t f = 0; f < 2; ++f) {
            const MeshFace& written = leaf.faces[f];
            const auto& texture = leaf.textureFaces[f];
            const scenefile::Face expected =
                c.turned ? scenefile::Face{written.a, written.c, written.b, 0} : scenefile::Face{written.a, written.b, written.c, 0};
            const scenefile::TextureFace expectedTexture = c.turned ? scenefile::TextureFace{texture[0], texture[2], texture[1]}
                                                                    : scenefile::TextureFace{texture[0], texture[1], texture[2]};
            EXPECT_EQ(object.faces[f], expected) << "face " << f;
            EXPECT_EQ(object.textureFaces[f], expectedTexture) << "face " << f;
            if (c.withNormals) ExpectNear(object.faceNormals[f], {0, c.woundAway ? 1.0f : -1.0f, 0}, "face normal as written");
        }
        if (c.withNormals)
            for (const Vec3& normal : object.vertexNormals) ExpectNear(normal, {0, -1, 0}, "vertex normal as written");
        EXPECT_EQ(log.find("\nObject Mesh: 2 faces of its two-sided material are wound the way their normals point") !=
                      std::string::npos,
                  c.turned)
            << log;
    }
}
}  // namespace

namespace {
// Splitting stops short of the file's 65535 vertices: an object that would need more keeps
// one normal per vertex (smooth, as before), and debug.log says so.
TEST(AseHardEdges, SplittingStaysWithinTheVertexLimit)
{
    const struct {
        std::size_t vertices;
        bool split;
    } cases[] = {{65532, true}, {65533, false}};   // two faces on vertices 0..2 need 3 more
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        AseMesh mesh;
        mesh.vertices.assign(c.vertices, Vec3{});
        mesh.vertices[1] = {1, 0, 0};
        mesh.vertices[2] = {0, 1, 0};
        mesh.faces = {{0, 1, 2, ""}, {0, 2, 1, ""}};
        mesh.cornerNormals = {{Vec3{0, 0, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1}}, {Vec3{0, 0, -1}, Vec3{0, 0, -1}, Vec3{0, 0, -1}}};
        TempDir folder;
        std::string log;
        const auto scene = ReadBack(ConvertLogged(AseMeshScene(mesh), folder, log));
        ASSERT_EQ(scene.objects.size(), 1u);
        EXPECT_EQ(scene.objects[0].vertices.size(), c.split ? 65535u : c.vertices);
        EXPECT_EQ(log.find("\nObject Mesh: its hard edges are smoothed: splitting its vertices would need more than 65535") !=
                      std::string::npos,
                  !c.split);
    }
}
}  // namespace
