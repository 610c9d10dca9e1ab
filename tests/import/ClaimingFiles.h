// Small scene files whose headers claim gigabytes: a binary FBX whose vertex array says it
// holds 0x0FFFFFFF doubles behind a few compressed bytes, and a binary glTF whose JSON
// chunk says it is 2 GB long. Made by the tests, a few hundred bytes each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace claimingfiles {

// Little-endian bytes of a number.
template <typename T>
void Put(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof value; ++i) out += char((std::uint64_t(value) >> (8 * i)) & 0xFF);
}

// One node of a binary FBX file (version 7400: 32-bit offsets): its properties already
// written as their bytes, and its children.
struct FbxNode {
    std::string name;
    std::string properties;   // each a type code and its value
    int propertyCount = 0;
    std::vector<FbxNode> children;

    FbxNode& text(const std::string& value)
    {
        properties += 'S';
        Put(properties, std::uint32_t(value.size()));
        properties += value;
        return ++propertyCount, *this;
    }
    FbxNode& id(std::int64_t value)
    {
        properties += 'L';
        Put(properties, value);
        return ++propertyCount, *this;
    }
    FbxNode& number(std::int32_t value)
    {
        properties += 'I';
        Put(properties, value);
        return ++propertyCount, *this;
    }
    // An array property whose header claims count elements, followed by the bytes given.
    FbxNode& array(char type, std::uint32_t count, std::uint32_t encoding, const std::string& bytes)
    {
        properties += type;
        Put(properties, count);
        Put(properties, encoding);
        Put(properties, std::uint32_t(bytes.size()));
        properties += bytes;
        return ++propertyCount, *this;
    }
    FbxNode& child(FbxNode node)
    {
        children.push_back(std::move(node));
        return *this;
    }

    // Appends the node at out's end (its offsets are from the file's start).
    void writeTo(std::string& out) const
    {
        const std::size_t start = out.size();
        out.append(12, '\0');   // end offset, property count, property bytes: patched below
        out += char(name.size());
        out += name;
        out += properties;
        for (const FbxNode& node : children) node.writeTo(out);
        if (!children.empty()) out.append(13, '\0');   // the end of the child list
        std::string header;
        Put(header, std::uint32_t(out.size()));
        Put(header, std::uint32_t(propertyCount));
        Put(header, std::uint32_t(properties.size()));
        out.replace(start, 12, header);
    }
};

inline FbxNode Node(const std::string& name) { return FbxNode{name, {}, 0, {}}; }

// A model and its mesh, whose Vertices claim 0x0FFFFFFF doubles (2 GB) in 16 bytes that
// are not even a zlib stream.
inline std::string FbxClaimingGigabytes()
{
    std::string file = std::string("Kaydara FBX Binary  ") + '\0' + "\x1a" + '\0';
    Put(file, std::uint32_t(7400));
    const std::string index = [] {
        std::string bytes;
        for (std::int32_t i : {0, 1, -3}) Put(bytes, i);
        return bytes;
    }();
    const FbxNode nodes[] = {
        Node("FBXHeaderExtension").child(Node("FBXHeaderVersion").number(1003)).child(Node("FBXVersion").number(7400)),
        Node("Objects")
            .child(Node("Geometry")
                       .id(2)
                       .text(std::string("Claim") + '\0' + "\x01" + "Geometry")
                       .text("Mesh")
                       .child(Node("Vertices").array('d', 0x0FFFFFFF, 1, std::string(16, 'x')))
                       .child(Node("PolygonVertexIndex").array('i', 3, 0, index)))
            .child(Node("Model")
                       .id(1)
                       .text(std::string("Claim") + '\0' + "\x01" + "Model")
                       .text("Mesh")
                       .child(Node("Version").number(232))),
        Node("Connections")
            .child(Node("C").text("OO").id(1).id(0))
            .child(Node("C").text("OO").id(2).id(1)),
    };
    for (const FbxNode& node : nodes) node.writeTo(file);
    file.append(13, '\0');
    return file;
}

// A binary glTF whose JSON chunk claims 0x7FFFFF00 bytes; the file holds a few dozen.
inline std::string GlbClaimingGigabytes()
{
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[]}]})";
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string file = "glTF";
    Put(file, std::uint32_t(2));
    Put(file, std::uint32_t(12 + 8 + json.size()));
    Put(file, std::uint32_t(0x7FFFFF00));
    file += "JSON";
    return file + json;
}

}  // namespace claimingfiles
