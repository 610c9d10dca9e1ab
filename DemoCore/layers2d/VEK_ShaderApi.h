// The GLSL entry points the shader layers use (GL 2.0 and later), fetched from the
// driver the way the framebuffer functions are, and the GLSL version the wrapped source
// asks for.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace gl2d {

struct ShaderApi {
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLGETACTIVEUNIFORMPROC getActiveUniform = nullptr;
    PFNGLUNIFORM1FPROC uniform1f = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLUNIFORM2FPROC uniform2f = nullptr;
    PFNGLUNIFORM3FPROC uniform3f = nullptr;
    PFNGLUNIFORM4FPROC uniform4f = nullptr;
    PFNGLUNIFORM3FVPROC uniform3fv = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    // "#version 330" or "#version 130": the newest of the two the driver compiles.
    const char* versionLine = "";
};

// The entry points of the current context's driver, or null when it has no GLSL 1.30 or
// later. Looked up once per process; needs a current context.
const ShaderApi* Shaders();
// Lets a test play a driver without shaders.
void SetShadersDisabled(bool disabled);

}  // namespace gl2d
