// Dear ImGui on the platform library's input and fixed-function OpenGL.
#pragma once

struct ImDrawData;

// The dialog, the time bar and the editor share one context: the first GlueInit creates
// it with the font texture, the last GlueShutdown destroys it.
void GlueInit();
// Starts a frame with the pointer, its wheel, the modifier keys, the keys pressed since
// the last frame (GlueKeyPressed) and the text typed.
void GlueNewFrame(int width, int height, float seconds);
void GlueKeyPressed(int virtualKey);
void GlueRender(ImDrawData* drawData);
void GlueShutdown();
