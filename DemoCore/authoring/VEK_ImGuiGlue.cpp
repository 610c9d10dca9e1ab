/*
 * Connects Dear ImGui to the platform library's input and draws its output with fixed-function
 * OpenGL. A use count lets several callers share one context: only the first GlueInit creates it
 * with the font texture, and only the call to GlueShutdown that brings the count back to zero
 * destroys both. Between frames, GlueKeyPressed queues key presses. GlueNewFrame then feeds ImGui
 * the pointer, buttons, wheel, modifiers, at most one queued press and the typed text before
 * ImGui::NewFrame. GlueRender draws an ImDrawData, saving and restoring the GL state around it.
 */
#include "VEK_ImGuiGlue.h"

#include "vekPlatform.h"

#include <GL/gl.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {
// GL name of the font atlas texture, zero while none exists, so GlueShutdown deletes only a real
// one.
GLuint fontTexture = 0;
// Number of GlueInit calls not yet matched by a GlueShutdown.
int users = 0;
bool doubleClicked = false;   // in the frame being drawn
// A key pressed since the last frame, with the modifiers held as it was pressed: the
// modifiers may be let go before the frame that hands the press to the widgets.
struct Press {
    int key;
    bool control;
    bool shift;
    bool alt;
};
// First in, first out: FeedKeyboard takes the front press each frame and GlueKeysPending reports
// what is left.
std::vector<Press> pressedKeys;

// Virtual-key codes of the keys the widgets use; ImGui indexes its key table with them.
constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;
constexpr int kAltKey = 0x12;
// Pairs of ImGui key slot and virtual-key code; GlueInit copies them into io.KeyMap, so ImGui
// reads io.KeysDown[code] for each slot.
constexpr int kKeyMap[][2] = {
    {ImGuiKey_Tab, 0x09},       {ImGuiKey_LeftArrow, 0x25}, {ImGuiKey_RightArrow, 0x27}, {ImGuiKey_UpArrow, 0x26},
    {ImGuiKey_DownArrow, 0x28}, {ImGuiKey_Home, 0x24},      {ImGuiKey_End, 0x23},        {ImGuiKey_Delete, 0x2E},
    {ImGuiKey_Backspace, 0x08}, {ImGuiKey_Enter, 0x0D},     {ImGuiKey_Escape, 0x1B},     {ImGuiKey_A, 'A'},
    {ImGuiKey_C, 'C'},          {ImGuiKey_V, 'V'},          {ImGuiKey_X, 'X'},           {ImGuiKey_Y, 'Y'},
    {ImGuiKey_Z, 'Z'},
};

void FeedKeyboard(ImGuiIO& io)
{
    // Cleared every frame so that a queued press is down for exactly one frame.
    for (bool& down : io.KeysDown) down = false;
    const unsigned char* keys = plat::KeyTable();
    // Live modifier state, kept only when no queued press overrides it below.
    io.KeyShift = keys[kShiftKey] != 0;
    io.KeyCtrl = keys[kControlKey] != 0;
    io.KeyAlt = keys[kAltKey] != 0;
    // A press lasts one frame, and one press a frame: a text field acts on one key a frame,
    // so End and Backspace typed together would lose the Backspace.
    if (!pressedKeys.empty()) {
        const Press press = pressedKeys.front();
        pressedKeys.erase(pressedKeys.begin());
        // A code of zero, below zero or past the table is dropped, but its press is still used up;
        // 0x2E sets KeysDown[46].
        if (press.key > 0 && press.key < int(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[press.key] = true;
        io.KeyCtrl = press.control;
        io.KeyShift = press.shift;
        io.KeyAlt = press.alt;
    }
    // Typed text goes in every frame, whether or not a press was queued.
    const std::string typed = plat::TypedText();
    if (!typed.empty()) io.AddInputCharactersUTF8(typed.c_str());
}

// Needs a current GL context; the atlas id it sets is carried by text draw commands, and
// GlueRender binds it from them.
void CreateFontTexture()
{
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Zero row length makes GL read the rows tightly packed, width pixels each.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture)));
}

// Each push here is undone by RestoreRenderState, which must run after the draws.
void SetupRenderState(int width, int height)
{
    // Everything it changes goes back, the viewport too: the next frame's flashes and skins
    // draw into the viewport they find.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_TEXTURE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top 0 and bottom height put y downward as ImGui's pixel coordinates run, so y = 0 maps to
    // the top edge.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Client arrays are turned off by hand because glPushAttrib does not save client state; the matrix
// pops come before glPopAttrib, which then restores the matrix mode, viewport, scissor and
// enables.
void RestoreRenderState()
{
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
}  // namespace

void GlueInit()
{
    // Post-increment: the first call sees 0 and goes on, every later call only counts and returns.
    if (users++ > 0) return;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file
    for (const auto& [imguiKey, virtualKey] : kKeyMap) io.KeyMap[imguiKey] = virtualKey;
    CreateFontTexture();
}

// Control and shift come from the caller; alt is read from the key table at the moment of the
// call.
void GlueKeyPressed(int virtualKey, bool control, bool shift)
{
    pressedKeys.push_back({virtualKey, control, shift, plat::KeyTable()[kAltKey] != 0});
}

bool GlueKeysPending() { return !pressedKeys.empty(); }

// Set by GlueNewFrame, so it describes the frame that was last started.
bool GlueDoubleClicked() { return doubleClicked; }

void GlueNewFrame(int width, int height, float seconds)
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    // A zero or negative step becomes 1/60 s, so ImGui always gets a positive time step.
    io.DeltaTime = seconds > 0.0f ? seconds : 1.0f / 60.0f;
    int x = 0;
    int y = 0;
    plat::GetCursorPos(x, y);
    io.MousePos = ImVec2(float(x), float(y));
    const uint32_t buttons = plat::MouseButtons();
    // Bit 0 of the platform mask drives ImGui's button 0 and bit 1 drives button 1.
    io.MouseDown[0] = (buttons & 1) != 0;
    io.MouseDown[1] = (buttons & 2) != 0;
    doubleClicked = (plat::MouseDoubleClicks() & 1) != 0;
    io.MouseWheel = plat::MouseWheel();
    // Must come before ImGui::NewFrame, which reads the io fields set here.
    FeedKeyboard(io);
    ImGui::NewFrame();
}

void GlueRender(ImDrawData* drawData)
{
    const int width = int(drawData->DisplaySize.x);
    const int height = int(drawData->DisplaySize.y);
    SetupRenderState(width, height);
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        // The three pointers address the list's vertex buffer with a stride of one ImDrawVert;
        // each command's indices start at its IdxOffset.
        glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->pos);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &vertices->uv);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &vertices->col);
        for (const ImDrawCmd& command : list->CmdBuffer) {
            const ImVec4 clip = command.ClipRect;
            // ImGui's clip rect is (x1, y1, x2, y2) from the top left, GL scissor is from the
            // bottom left: with height 600, clip (10, 20, 110, 220) gives glScissor(10, 380, 100,
            // 200).
            glScissor(int(clip.x), height - int(clip.w), int(clip.z - clip.x), int(clip.w - clip.y));
            glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(command.GetTexID())));
            // The index type follows the size ImGui was built with for ImDrawIdx.
            glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           indices + command.IdxOffset);
        }
    }
    RestoreRenderState();
}

void GlueShutdown()
{
    // A call with no users left is ignored; only the call that takes the count to zero frees the
    // texture and the context.
    if (users == 0 || --users > 0) return;
    if (fontTexture) glDeleteTextures(1, &fontTexture);
    fontTexture = 0;
    ImGui::DestroyContext();
}
