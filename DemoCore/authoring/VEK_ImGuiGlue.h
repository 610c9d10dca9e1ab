// Dear ImGui on the platform library's input and fixed-function OpenGL.
#pragma once

struct ImDrawData;

// The dialog, the time bar and the editor share one context: the first GlueInit creates
// it with the font texture, the last GlueShutdown destroys it.
void GlueInit();
// Starts a frame with the pointer, its wheel, the modifier keys, the keys pressed since
// the last frame (GlueKeyPressed) and the text typed.
void GlueNewFrame(int width, int height, float seconds);
// A key for the widgets, with the modifiers held as it was pressed (the frame that hands it
// to them sees it with these, however soon they were let go).
void GlueKeyPressed(int virtualKey, bool control, bool shift);
// The left button was double-clicked since the last frame, as the system times a double
// click (ImGui's own test counts frames, and a slow frame parts a double click).
bool GlueDoubleClicked();
// Keys pressed that the widgets have not had yet (they take one a frame).
bool GlueKeysPending();
void GlueRender(ImDrawData* drawData);
void GlueShutdown();
