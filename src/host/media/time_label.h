#pragma once
// Times written into a picture with a built-in pixel font of the digits,
// ':' and '.', so that a contact sheet labels its thumbnails without a font
// or a subtitle renderer of its own.

#include <string>

extern "C" {
#include <libavutil/frame.h>
}

// Width and height in pixels of `text` drawn at `scale` pixels per font dot.
int TimeLabelWidth(const std::string& text, int scale);
int TimeLabelHeight(int scale);

// Draws `text` in white into the RGB24 `picture` with its top-left corner
// at (`x`, `y`), clipped to the picture; characters the font lacks are
// left as gaps.
void DrawTimeLabel(AVFrame* picture, const std::string& text, int x, int y, int scale);
