#pragma once
// The plug-in's three entry points, as the exported C functions forward them.
//
// Threads: instances are independent. Several instances may be configured,
// processed and released at the same time on different threads; each
// instance takes one call at a time. The option values are process-wide:
// Configure parses them under a lock and takes a copy, so parses on several
// threads are serialised and each instance sees the values its own parse
// left. Failures never leave the exported functions as exceptions: Configure
// then keeps what could be set up (frames pass without subtitles), Process
// leaves the frame as it came, Release frees what exists.
//
// Results inside the plug-in: a step that can fail returns bool, true when
// it did its work, false when it did not, having changed nothing it was
// given (a frame stays as it came); one whose caller tells its failures
// apart returns an enum of them (CompositeResult); a lookup returns a
// pointer, null for no answer. Only running out of memory throws
// (std::bad_alloc), and the entry points catch it. Every result is looked
// at, or cast to void where nothing is left to do with it, with the reason
// beside it. Two kinds of function keep the values of what they follow: the
// stand-ins for Win32 and FFmpeg calls in platform/ return as those calls
// do, and CreateOverlayFont returns 0, or -1 without a font.

#include <cstdint>

#include "platform/picture.h"

struct HookContext;

// A frame's presentation time in microseconds as media time in milliseconds,
// truncated towards zero.
inline int64_t MediaTimeFromPts(int64_t pts) { return pts / 1000; }

int HookConfigure(void** ctx, int argc, char* argv[]);
void HookProcess(void* ctx, AVPicture* picture, int pixelFormat, int width, int height,
                 int64_t pts);
void HookRelease(void* ctx);
