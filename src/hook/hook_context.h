#pragma once
// The per-instance record of the plug-in.

#include <cstdint>

#include "subtitle/cue_time_mapping.h"

class StyledRenderer;
class SubtitleLook;
struct Compositor;
class xcVideoSubTitle;
struct RenderState;
struct MediaTrack;
struct BitmapOverlay;

struct HookContext {
    // Owned; blends the look's images into the frames, in any format, with
    // the buffers and converters it keeps across frames. Made by Configure.
    Compositor* compositor;
    // Owned; what draws the subtitles (plain text, styled, bitmap), chosen
    // by the overlay set-up; null when nothing can be drawn.
    SubtitleLook* look;
    xcVideoSubTitle* subtitleSource;  // owned; made by the overlay set-up
    RenderState* renderState;         // owned; made by the overlay set-up
    // Owned; made by the overlay set-up in styled mode for an ASS/SSA file,
    // which it then draws instead of the plain text.
    StyledRenderer* styledRenderer;
    MediaTrack* mediaTrack;        // owned; the track of a media -file, or null
    BitmapOverlay* bitmapOverlay;  // owned; the images of a bitmap track, or null
    const char* filePath;          // option -file, or null
    int32_t width;                 // surface size: options -width, -height
    int32_t height;
    int32_t alpha;
    int32_t textBottom;
    int32_t outlineRed;
    int32_t outlineGreen;
    int32_t outlineBlue;
    int32_t fontRed;
    int32_t fontGreen;
    int32_t fontBlue;
    int32_t outlineWidth;
    int32_t lineSpacing;
    int32_t wrapMargin;
    const char* box;     // option -box, or null
    bool shiftReported;  // the block was once moved to stay inside the frame
    bool quiet;          // option -quiet: no warnings
    int32_t whiteLevel;  // option -white: percent of the text colour drawn
    bool cuesApart;      // option -apart: each cue laid out on its own
    // Options -shift, -fpsfrom, -fpsto: which file time each frame shows.
    CueTimeMapping timeMapping;
    // Options -matrix and -range: how the frames code their colours.
    int32_t frameMatrix;
    int32_t frameRange;
};
