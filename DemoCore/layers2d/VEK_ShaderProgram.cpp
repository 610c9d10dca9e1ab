/*
 * Reads a shader file, wraps it, and builds it as a fragment-only program through the ShaderApi
 * table, turning driver logs into errors in the maker's lines. BuildProgram compiles and then
 * links, feeding each failing log through ReadCompileLog with the WrappedSource it compiled.
 * ShaderFileErrors chains reading, finding the API, building and discarding the program, so it
 * only reports problems.
 */
#include "VEK_ShaderProgram.h"

#include "VEK_ShowFiles.h"

namespace shaderfx {
namespace {
// Asks for the log length, fills a buffer of that size, and returns it through c_str(), which
// drops the driver's trailing zero byte and anything after it.
std::string ShaderLog(const gl2d::ShaderApi& api, GLuint shader)
{
    GLint length = 0;
    api.getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0) api.getShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

std::string ProgramLog(const gl2d::ShaderApi& api, GLuint program)
{
    GLint length = 0;
    api.getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0) api.getProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

void AddLogErrors(const std::string& log, const WrappedSource& wrapped, const char* fallback,
                  std::vector<SourceError>& errors)
{
    std::vector<SourceError> found = ReadCompileLog(log, wrapped);
    if (found.empty()) found.push_back({0, fallback});
    errors.insert(errors.end(), found.begin(), found.end());
}
}  // namespace

bool ReadShaderFile(const std::string& path, std::string& source, std::string& why)
{
    std::vector<std::uint8_t> bytes;
    // The bounded read fails with why already filled in.
    if (!showfiles::ReadRegularFile(path, kMaxShaderBytes, bytes, &why)) return false;
    source.assign(bytes.begin(), bytes.end());
    // A zero byte would end the text the driver reads where the file does not.
    if (source.find('\0') != std::string::npos) {
        why = path + " is not a text file (it holds a zero byte)";
        return false;
    }
    return true;
}

GLuint BuildProgram(const gl2d::ShaderApi& api, const std::string& source, std::vector<SourceError>& errors)
{
    // The wrapped source carries the line offsets that ReadCompileLog needs to map the driver's
    // line numbers back into the maker's file.
    const WrappedSource wrapped = Wrap(source, api.versionLine);
    const GLuint shader = api.createShader(GL_FRAGMENT_SHADER);
    const GLchar* text = wrapped.text.c_str();
    // The length is passed explicitly, so the driver does not rely on the terminating zero.
    const GLint length = GLint(wrapped.text.size());
    api.shaderSource(shader, 1, &text, &length);
    api.compileShader(shader);
    GLint compiled = GL_FALSE;
    api.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        AddLogErrors(ShaderLog(api, shader), wrapped, "the shader does not compile", errors);
        // On a compile failure no program is made; the shader is deleted and 0 is returned with
        // the errors appended.
        api.deleteShader(shader);
        return 0;
    }
    const GLuint program = api.createProgram();
    api.attachShader(program, shader);
    api.linkProgram(program);
    api.deleteShader(shader);   // kept by the program while it lives
    GLint linked = GL_FALSE;
    api.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        AddLogErrors(ProgramLog(api, program), wrapped, "the shader does not link", errors);
        // A failed link deletes the program; the shader was already deleted above.
        api.deleteProgram(program);
        return 0;
    }
    return program;
}

std::vector<SourceError> ShaderFileErrors(const std::string& path)
{
    std::string source, why;
    if (!ReadShaderFile(path, source, why)) return {{0, why}};
    const gl2d::ShaderApi* api = gl2d::Shaders();
    if (!api) return {{0, kNoShaders}};
    std::vector<SourceError> errors;
    const GLuint program = BuildProgram(*api, source, errors);
    // The program is built only as a check and is deleted at once.
    if (program) api->deleteProgram(program);
    return errors;
}

}  // namespace shaderfx
