/*
 * Fixtures for the GL lighting tests. SetUp moves each test into its own folder and resets
 * fixed-function state: no lights, depth test, black global ambient, smooth shading, cleared
 * frame. The helpers work on the current GL matrices. LookAt sets them and Project reads them, so
 * call LookAt before Project. DrawSquare and SolidTexture draw and upload in whatever state the
 * test has left.
 */
#include "LightFixtures.h"

#include "VEK_FileReports.h"

#include <GL/glu.h>

#include <vector>

namespace lights {

void GLTest::SetUp()
{
    gltest::WindowTest::SetUp();
    // Files the test writes by relative path land in dir; TearDown's reset ends this.
    inDir_ = std::make_unique<ScopedChdir>(dir.path());
    // Files a test before reported (a lens.k2d, a raw2.bin of its own folder) are not
    // this test's: each test starts as a new framework does.
    filereports::Forget();
    glDisable(GL_NORMALIZE);
    // All eight fixed-function lights, GL_LIGHT0 to GL_LIGHT7, are switched off so none carries
    // over from an earlier test.
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const float black[4] = {0, 0, 0, 1};
    // GL's default global ambient is 0.2 grey; setting it to black leaves only the material and
    // the enabled lights to light a surface.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glShadeModel(GL_SMOOTH);
    Clear();
}

void GLTest::TearDown() { inDir_.reset(); }

void GLTest::LookAt(const Vector3& eye, const Vector3& target)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 60-degree, square frustum clips anything nearer than 1 unit or farther than 100 units
    // from the eye.
    gluPerspective(60, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
}

Vector3 GLTest::Project(const Vector3& point)
{
    GLdouble model[16], projection[16], x = 0, y = 0, z = 0;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The result is in window pixels, with z as a depth from 0 to 1, through the matrices and
    // viewport in use right now.
    gluProject(point.x, point.y, point.z, model, projection, viewport, &x, &y, &z);
    return {float(x), float(y), float(z)};
}

void GLTest::DrawSquare(const Vector3& centre, float half, float r, float g, float b)
{
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    // The corners go counter-clockwise as seen from +z, so the front face looks towards +z.
    glVertex3f(centre.x - half, centre.y - half, centre.z);
    glVertex3f(centre.x + half, centre.y - half, centre.z);
    glVertex3f(centre.x + half, centre.y + half, centre.z);
    glVertex3f(centre.x - half, centre.y + half, centre.z);
    glEnd();
}

GLuint GLTest::SolidTexture(int side, unsigned char r, unsigned char g, unsigned char b)
{
    // The byte count is worked out in size_t, and there are three bytes per texel.
    std::vector<unsigned char> texels(std::size_t(side) * std::size_t(side) * 3);
    for (std::size_t i = 0; i < texels.size(); i += 3) texels[i] = r, texels[i + 1] = g, texels[i + 2] = b;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With alignment 1, rows of side * 3 bytes need not fill out to 4. For example, side 3 gives
    // 9-byte rows. The setting stays in force after this call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The new texture is left bound to GL_TEXTURE_2D, and deleting it is up to the caller.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

}  // namespace lights
