// A small animated glTF scene written by the tests: a lid and a box, each animation of
// its own, for the import of several animations.
#pragma once

#include "GltfBuffer.h"

#include <map>
#include <string>
#include <vector>

namespace gltftest {

// A lid and a box written here as glTF, with animations of their own: "Lift" raises the
// lid from 1 to 3 m in a second, "Sink" lowers it to 0 in a second, "Turn" turns the box
// and "TurnLid" the lid a quarter about Y in two seconds. The file holds the animations
// named, in that order.
inline std::string LidAndBoxGltf(const std::vector<std::string>& animations)
{
    std::string buffer;
    Put<float>(buffer, {0, 0, 0, 1, 0, 0, 0, 1, 0.5f});                 // 0: positions
    Put<std::uint16_t>(buffer, {0, 1, 2, 0});                            // 36: indices (and padding)
    Put<float>(buffer, {0, 1});                                          // 44: one second
    Put<float>(buffer, {0, 2});                                          // 52: two seconds
    Put<float>(buffer, {0, 1, 0, 0, 3, 0});                              // 60: lifted
    Put<float>(buffer, {0, 1, 0, 0, 0, 0});                              // 84: sunk
    Put<float>(buffer, {0, 0, 0, 1, 0, 0.70710678f, 0, 0.70710678f});   // 108: a quarter turn
    const std::map<std::string, std::string> channels = {
        {"Lift", R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}],"samplers":[{"input":2,"output":4}])"},
        {"Sink", R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}],"samplers":[{"input":2,"output":5}])"},
        {"Turn", R"("channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}],"samplers":[{"input":3,"output":6}])"},
        {"TurnLid", R"("channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}],"samplers":[{"input":3,"output":6}])"}};
    std::string list;
    for (const std::string& name : animations)
        list += (list.empty() ? "" : ",") + std::string(R"({"name":")") + name + "\"," + channels.at(name) + "}";
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"name":"Lid","mesh":0,"translation":[0,1,0]},{"name":"Box","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"animations":[)" + list + R"(],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0.5]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
{"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},
{"bufferView":3,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[2]},
{"bufferView":4,"componentType":5126,"count":2,"type":"VEC3"},
{"bufferView":5,"componentType":5126,"count":2,"type":"VEC3"},
{"bufferView":6,"componentType":5126,"count":2,"type":"VEC4"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},
{"buffer":0,"byteOffset":44,"byteLength":8},{"buffer":0,"byteOffset":52,"byteLength":8},
{"buffer":0,"byteOffset":60,"byteLength":24},{"buffer":0,"byteOffset":84,"byteLength":24},
{"buffer":0,"byteOffset":108,"byteLength":32}],
"buffers":[{"byteLength":140,"uri":"data:application/octet-stream;base64,)" +
           Base64(buffer) + R"("}]})";
}

}  // namespace gltftest
