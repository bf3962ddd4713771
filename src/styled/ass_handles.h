/*
 * Ties each libass object to its own release function, so that resetting a handle or letting it go
 * out of scope frees the object; unique_ptr skips the call for a null handle.
 */
#pragma once
// Owning handles for libass's library, renderer and track.

#include <memory>

extern "C" {
#include <ass/ass.h>
}

struct AssLibraryDeleter {
    void operator()(ASS_Library* library) const { ass_library_done(library); }
};
struct AssRendererDeleter {
    void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
};
struct AssTrackDeleter {
    void operator()(ASS_Track* track) const { ass_free_track(track); }
};

using AssLibraryPtr = std::unique_ptr<ASS_Library, AssLibraryDeleter>;
using AssRendererPtr = std::unique_ptr<ASS_Renderer, AssRendererDeleter>;
using AssTrackPtr = std::unique_ptr<ASS_Track, AssTrackDeleter>;
