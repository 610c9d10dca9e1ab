/*
 * Builds 3ds Max ASCII export text for one mesh, and the meshes the normal tests feed it.
 * AseMeshScene writes fixed scene and material blocks, then the vertex, face, texture-vertex and
 * texture-face lists, and takes the optional normals block from Normals, whose face normals
 * WindingNormal derives from corner order. Cube and Leaf fill AseMesh values for that writer, and
 * CubeSideNormal gives the expected normal of each cube side.
 */
#include "AseMeshText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace asetest {
namespace {
using scenefile::Vec3;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return text;
}

std::string Triple(const Vec3& v) { return Number(v.x) + "\t" + Number(v.y) + "\t" + Number(v.z); }

Vec3 WindingNormal(const AseMesh& mesh, const MeshFace& face)
{
    const Vec3 &a = mesh.vertices[face.a], &b = mesh.vertices[face.b], &c = mesh.vertices[face.c];
    const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    // Cross product (b - a) x (c - a): corners counter-clockwise seen from a viewer give a normal
    // toward that viewer. For cube face (0, 4, 6), u = (0, 0, 2) and w = (0, 2, 2), so n = (-4, 0,
    // 0), normalized to (-1, 0, 0).
    const Vec3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A degenerate face has zero length and keeps the zero vector instead of dividing by zero.
    return length > 0 ? Vec3{n.x / length, n.y / length, n.z / length} : n;
}

std::string Normals(const AseMesh& mesh)
{
    if (mesh.cornerNormals.empty()) return "";
    std::string text = "\t\t*MESH_NORMALS {\n";
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const MeshFace& face = mesh.faces[f];
        text += "\t\t\t*MESH_FACENORMAL " + std::to_string(f) + "\t" + Triple(WindingNormal(mesh, face)) + "\n";
        const std::uint16_t corners[3] = {face.a, face.b, face.c};
        // When not empty, cornerNormals needs an entry for every face; each corner's normal is
        // labelled with its vertex index, not its corner number.
        for (std::size_t k = 0; k < 3; ++k)
            text += "\t\t\t\t*MESH_VERTEXNORMAL " + std::to_string(corners[k]) + "\t" +
                    Triple(mesh.cornerNormals[f][k]) + "\n";
    }
    return text + "\t\t}\n";
}
}  // namespace

std::string AseMeshScene(const AseMesh& mesh)
{
    // mesh.materialLines goes inside material 0, just before its closing brace.
    std::string text = "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 0\n"
                       "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n"
                       "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"Surface\"\n"
                       "\t\t*MATERIAL_CLASS \"Standard\"\n\t\t*MATERIAL_AMBIENT 0.2000\t0.2000\t0.2000\n"
                       "\t\t*MATERIAL_DIFFUSE 0.8000\t0.8000\t0.8000\n\t\t*MATERIAL_SPECULAR 0.0000\t0.0000\t0.0000\n"
                       "\t\t*MATERIAL_SHINE 0.0000\n\t\t*MATERIAL_SHINESTRENGTH 0.0000\n"
                       "\t\t*MATERIAL_TRANSPARENCY 0.0000\n" + mesh.materialLines + "\t}\n}\n";
    text += "*GEOMOBJECT {\n\t*NODE_NAME \"Mesh\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Mesh\"\n"
            "\t\t*TM_POS 0.0000\t0.0000\t0.0000\n\t\t*TM_ROTAXIS 0.0000\t0.0000\t1.0000\n\t\t*TM_ROTANGLE 0.0000\n\t}\n"
            "\t*MESH {\n\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX " + std::to_string(mesh.vertices.size()) +
            "\n\t\t*MESH_NUMFACES " + std::to_string(mesh.faces.size()) + "\n\t\t*MESH_VERTEX_LIST {\n";
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        text += "\t\t\t*MESH_VERTEX " + std::to_string(i) + "\t" + Triple(mesh.vertices[i]) + "\n";
    text += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const MeshFace& face = mesh.faces[f];
        // Edge flags are fixed; the smoothing text is written as given, so an empty one leaves the
        // field blank.
        text += "\t\t\t*MESH_FACE " + std::to_string(f) + ":    A: " + std::to_string(face.a) +
                " B: " + std::to_string(face.b) + " C: " + std::to_string(face.c) +
                " AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING " + face.smoothing + " \t*MESH_MTLID 0\n";
    }
    // Starts at one, so faces without texture corners have vertex 0 to point at; Leaf's faces (0,
    // 1, 2) and (3, 4, 5) raise it to 6.
    std::uint32_t textureVertices = 1;
    for (const auto& corners : mesh.textureFaces)
        for (const std::uint32_t t : corners) textureVertices = std::max(textureVertices, t + 1);
    text += "\t\t}\n\t\t*MESH_NUMTVERTEX " + std::to_string(textureVertices) + "\n\t\t*MESH_TVERTLIST {\n";
    // Texture vertex t sits at u = t / 10, v = 0.5, so t = 3 prints u as 0.300000.
    for (std::uint32_t t = 0; t < textureVertices; ++t)
        text += "\t\t\t*MESH_TVERT " + std::to_string(t) + "\t" + Number(float(t) / 10) + "\t0.5000\t0.0000\n";
    text += "\t\t}\n\t\t*MESH_NUMTVFACES " + std::to_string(mesh.faces.size()) + "\n\t\t*MESH_TFACELIST {\n";
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        // Faces past the end of textureFaces (every face when it is empty) use texture vertex 0 at
        // all three corners.
        const std::array<std::uint32_t, 3> corners =
            f < mesh.textureFaces.size() ? mesh.textureFaces[f] : std::array<std::uint32_t, 3>{0, 0, 0};
        text += "\t\t\t*MESH_TFACE " + std::to_string(f) + "\t" + std::to_string(corners[0]) + "\t" +
                std::to_string(corners[1]) + "\t" + std::to_string(corners[2]) + "\n";
    }
    return text + "\t\t}\n" + Normals(mesh) + "\t}\n\t*MATERIAL_REF 0\n}\n";
}

AseMesh Cube()
{
    AseMesh cube;
    for (int i = 0; i < 8; ++i)
        cube.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Each side's four corners counter-clockwise seen from outside.
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        // Both triangles share the diagonal side[0]-side[2] and keep the quad's winding.
        cube.faces.push_back({std::uint16_t(side[0]), std::uint16_t(side[1]), std::uint16_t(side[2]), ""});
        cube.faces.push_back({std::uint16_t(side[0]), std::uint16_t(side[2]), std::uint16_t(side[3]), ""});
    }
    return cube;
}

Vec3 CubeSideNormal(int side)
{
    Vec3 n;
    (side < 2 ? n.x : side < 4 ? n.y : n.z) = side % 2 ? 1.0f : -1.0f;
    return n;
}

}  // namespace asetest

namespace asetest {
AseMesh Leaf(bool woundAway)
{
    AseMesh leaf;
    leaf.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    // With (0, 1, 2), u = (1, 0, 0) and w = (1, 0, 1) give face normal (0, -1, 0); woundAway
    // reverses it to +y while the corner normals still point to -y.
    if (woundAway) leaf.faces = {{0, 2, 1, "1"}, {0, 3, 2, "1"}};
    else leaf.faces = {{0, 1, 2, "1"}, {0, 2, 3, "1"}};
    const scenefile::Vec3 towardMinusY{0, -1, 0};
    leaf.cornerNormals.assign(2, {towardMinusY, towardMinusY, towardMinusY});
    leaf.textureFaces = {{0, 1, 2}, {3, 4, 5}};
    return leaf;
}
}  // namespace asetest
