// Opens the off-screen GL window as every GL program does, draws, closes it, and, when
// asked with --leak, loses one allocation of its own on the way. Under AddressSanitizer
// the leak checker must report exactly that allocation (by this file's function) and
// nothing from SDL or Mesa, which are unloaded when the window closes.
#include "vekPlatform.h"

#include <GL/gl.h>

#include <cstring>

namespace {
// Kept out of line so the report names it.
[[gnu::noinline]] void LoseAnAllocation()
{
    char* lost = new char[4096];
    std::memset(lost, 1, 4096);
    lost = nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool leak = argc > 1 && std::strcmp(argv[1], "--leak") == 0;
    if (!plat::Init() || plat::OpenWindow("leak probe", 64, 64, 32, false) != plat::WindowResult::ok) return 3;
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    plat::SwapWindow();
    if (leak) LoseAnAllocation();
    plat::CloseWindow();
    plat::Quit();
    return 0;
}
