/*
 * Wraps the GL calls the 2D layer code shares. Framebuffers resolves the framebuffer-object entry
 * points once, trying the core names when GL 3 or the ARB extension is reported and then the EXT
 * names, and keeps the result (null included) in function statics. SavedFrameState::Save reads the
 * framebuffer binding and three matrices and pushes every attribute group; Restore rebinds,
 * reloads and pops them, so each Save must be followed by its Restore on the same context. The
 * quad helpers set up a unit-square projection, draw in immediate mode and pop the model-view
 * matrix after.
 */
#include "VEK_GLState.h"

#include "vekPlatform.h"

#include <cstdlib>
#include <cstring>

namespace gl2d {
namespace {
// Checked before the cache, so while it is set Framebuffers returns null without running or
// storing a lookup.
bool disabledForTest = false;

// Matches whole space-separated names only: for "GL_EXT_foo", a list holding "GL_EXT_foo_bar" is
// skipped because the character after the match is '_', and the search resumes one character
// further on.
bool HasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

int MajorVersion()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi takes the leading digits, so "2.1 ..." gives 2 and "3.0" gives 3; a null string gives
    // 0.
    return version ? std::atoi(version) : 0;
}

// Joins name and suffix, e.g. "glBindFramebuffer" and "EXT" into "glBindFramebufferEXT", and
// stores the platform's address cast to the member's pointer type.
template <typename Function>
bool Find(Function& function, const char* name, const char* suffix)
{
    char full[64];
    std::strcpy(full, name);
    std::strcat(full, suffix);
    function = reinterpret_cast<Function>(plat::GetGLProcAddress(full));
    return function != nullptr;
}

// Fills api with the names ending in suffix ("" for core, "EXT"); false when one is missing.
bool Load(FramebufferApi& api, const char* suffix)
{
    // && stops at the first missing name, leaving the later members as they were; LookUp may then
    // refill the same struct with the EXT names.
    return Find(api.genFramebuffers, "glGenFramebuffers", suffix) &&
           Find(api.deleteFramebuffers, "glDeleteFramebuffers", suffix) &&
           Find(api.bindFramebuffer, "glBindFramebuffer", suffix) &&
           Find(api.checkFramebufferStatus, "glCheckFramebufferStatus", suffix) &&
           Find(api.framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
           Find(api.framebufferTexture2D, "glFramebufferTexture2D", suffix) &&
           Find(api.genRenderbuffers, "glGenRenderbuffers", suffix) &&
           Find(api.deleteRenderbuffers, "glDeleteRenderbuffers", suffix) &&
           Find(api.bindRenderbuffer, "glBindRenderbuffer", suffix) &&
           Find(api.renderbufferStorage, "glRenderbufferStorage", suffix);
}

const FramebufferApi* LookUp()
{
    // One static struct serves both attempts: a failed core load is overwritten by the EXT load.
    static FramebufferApi api;
    if ((MajorVersion() >= 3 || HasExtension("GL_ARB_framebuffer_object")) && Load(api, "")) return &api;
    if (HasExtension("GL_EXT_framebuffer_object") && Load(api, "EXT")) return &api;
    return nullptr;
}
}  // namespace

const FramebufferApi* Framebuffers()
{
    if (disabledForTest) return nullptr;
    static bool looked = false;
    static const FramebufferApi* api = nullptr;
    // With no current context glGetString returns null, so nothing is cached and a later call
    // tries again; once looked is set the result is kept for the process.
    if (!looked && glGetString(GL_VERSION)) {  // only with a current context
        api = LookUp();
        looked = true;
    }
    return api;
}

void SetFramebuffersDisabled(bool disabled) { disabledForTest = disabled; }

void SavedFrameState::Save()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    glGetFloatv(GL_PROJECTION_MATRIX, projection_);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_);
    glGetFloatv(GL_TEXTURE_MATRIX, texture_);
    // The matrices are kept here rather than on the stacks, which may be only two deep.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
}

void SavedFrameState::Restore(const FramebufferApi& api)
{
    // The framebuffer first: the popped draw buffer (GL_BACK) belongs to the window's.
    api.bindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_));
    // The model-view is loaded last, and glPopAttrib then puts back the matrix mode Save found.
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(texture_);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview_);
    // Popping after the loads restores the viewport and every other pushed group, including the
    // draw buffer of the rebound framebuffer.
    glPopClientAttrib();
    glPopAttrib();
}

void PushFullViewportQuad(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps (0,0) to the viewport's lower-left corner and (1,1) to its upper-right; the projection
    // is overwritten, not pushed.
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopQuadMatrix()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawUnitQuad(const GLfloat (&texCoords)[8])
{
    // Corner order lower-left, lower-right, upper-right, upper-left, matching the pairs of
    // texCoords: corner 2 takes texCoords[4] and [5].
    static constexpr GLfloat kCorners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; ++corner) {
        glTexCoord2f(texCoords[corner * 2], texCoords[corner * 2 + 1]);
        glVertex2f(kCorners[corner * 2], kCorners[corner * 2 + 1]);
    }
    glEnd();
}

void DrawUnitQuad()
{
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
}

void SetTexGen(bool on)
{
    if (on) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

PixelsUntouched::PixelsUntouched()
{
    // Read before the empty box is set, so the destructor can put both back.
    scissorOn_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    // A 0 x 0 box makes the scissor test reject every fragment, while all other state changes of
    // the drawing still happen.
    glScissor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
}

PixelsUntouched::~PixelsUntouched()
{
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    // Switched off only when it was off before; if it was on, it stays on with the old box.
    if (!scissorOn_) glDisable(GL_SCISSOR_TEST);
}

GLuint MakeClampedTexture(int width, int height, GLint internalFormat, GLenum format)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Null data allocates width x height of undefined contents; the texture is left bound to
    // GL_TEXTURE_2D.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

}  // namespace gl2d
