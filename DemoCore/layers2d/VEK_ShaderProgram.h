// Building a shader layer's program: reading the maker's file (a bounded read inside the
// show's folder), wrapping it, compiling and linking it, and the errors in the maker's
// terms. The player and demo --check build the same way.
#pragma once

#include "VEK_ShaderApi.h"
#include "VEK_ShaderSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shaderfx {

// A fragment shader is text of a few pages; far above any real one.
inline constexpr std::uint64_t kMaxShaderBytes = 1ull << 20;

// The text of a shader file of the show; false with why (naming the file) when the show
// may not read it (it leads out of the show's folder) or it is not a readable file of at
// most kMaxShaderBytes.
bool ReadShaderFile(const std::string& path, std::string& source, std::string& why);

// Compiles and links source (the maker's text) as a fragment-only program; 0 with at least
// one error when it does not build.
GLuint BuildProgram(const gl2d::ShaderApi& api, const std::string& source, std::vector<SourceError>& errors);

// Every reason the shader file at path would not run, with its line in the file (0 for
// none); empty when it reads and builds. Needs a current context; a driver without shaders
// gives one reason.
std::vector<SourceError> ShaderFileErrors(const std::string& path);

// The one message of a driver without shaders.
inline constexpr const char* kNoShaders =
    "engine2D: this OpenGL driver runs no GLSL 1.30 shaders; shader layers are left out.";

}  // namespace shaderfx
