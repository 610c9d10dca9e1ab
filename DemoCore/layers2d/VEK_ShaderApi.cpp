/*
 * Fetches the GLSL entry points from the driver and picks the version line for wrapped shader
 * source. Shaders() waits until glGetString(GL_VERSION) returns text, which needs a current
 * context, then looks everything up once. It keeps that answer, null included, for the rest of the
 * process. The test switch is checked before the cached answer and never clears it.
 */
#include "VEK_ShaderApi.h"

#include "vekPlatform.h"

#include <cstdio>

namespace gl2d {
namespace {
bool disabledForTest = false;

template <typename Function>
bool Find(Function& function, const char* name)
{
    // Casts the driver's address to the member's own pointer type. A missing entry point leaves
    // the member null and returns false.
    function = reinterpret_cast<Function>(plat::GetGLProcAddress(name));
    return function != nullptr;
}

bool Load(ShaderApi& api)
{
    // Chained with &&, so the first missing function stops the lookup. Any single missing function
    // makes the whole API unavailable.
    return Find(api.createShader, "glCreateShader") && Find(api.shaderSource, "glShaderSource") &&
           Find(api.compileShader, "glCompileShader") && Find(api.getShaderiv, "glGetShaderiv") &&
           Find(api.getShaderInfoLog, "glGetShaderInfoLog") && Find(api.deleteShader, "glDeleteShader") &&
           Find(api.createProgram, "glCreateProgram") && Find(api.attachShader, "glAttachShader") &&
           Find(api.linkProgram, "glLinkProgram") && Find(api.getProgramiv, "glGetProgramiv") &&
           Find(api.getProgramInfoLog, "glGetProgramInfoLog") && Find(api.deleteProgram, "glDeleteProgram") &&
           Find(api.useProgram, "glUseProgram") && Find(api.getUniformLocation, "glGetUniformLocation") &&
           Find(api.getActiveUniform, "glGetActiveUniform") && Find(api.uniform1f, "glUniform1f") &&
           Find(api.uniform1i, "glUniform1i") && Find(api.uniform2f, "glUniform2f") &&
           Find(api.uniform3f, "glUniform3f") && Find(api.uniform4f, "glUniform4f") &&
           Find(api.uniform3fv, "glUniform3fv") && Find(api.activeTexture, "glActiveTexture");
}

// The GLSL version as major * 100 + minor ("4.50 ..." is 450), 0 without GLSL.
int GlslVersion()
{
    const char* text = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    // A null string, or text without a number, dot and number, gives 0, which LookUp treats as no
    // GLSL.
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 100 + minor;
}

const ShaderApi* LookUp()
{
    // Static so the returned pointer outlives the call. A version below 130 (text "1.20" gives
    // 120) yields null.
    static ShaderApi api;
    const int version = GlslVersion();
    if (version < 130 || !Load(api)) return nullptr;
    // 330 or above (450, say) gets "#version 330"; 130 up to 329 gets "#version 130".
    api.versionLine = version >= 330 ? "#version 330" : "#version 130";
    return &api;
}
}  // namespace

const ShaderApi* Shaders()
{
    if (disabledForTest) return nullptr;
    static bool looked = false;
    static const ShaderApi* api = nullptr;
    // Without a context looked stays false and a later call tries again. After one lookup, even a
    // failed one, the answer is fixed.
    if (!looked && glGetString(GL_VERSION)) {  // only with a current context
        api = LookUp();
        looked = true;
    }
    return api;
}

void SetShadersDisabled(bool disabled) { disabledForTest = disabled; }

}  // namespace gl2d
