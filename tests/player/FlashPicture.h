// The picture a red flash over black leaves, read where the tests look: the centre.
#pragma once

#include "vekPlatform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// The red of the show's picture at its centre, 0 to 255 (read before the editor draws over it).
inline int CentreRed()
{
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    unsigned char pixel[4] = {};
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0];
}

// The red a flash of that alpha adds on black: a frame draws its flashes in both 2D passes,
// so twice.
inline int RedOfAlpha(float alpha) { return std::min(255, 2 * int(std::lround(255 * alpha))); }
