#pragma once
// The styled renderer: an ASS/SSA script drawn by libass with its own
// styles, override tags, animations and fonts. It hands out the images of
// a moment for the compositor. Each renderer has its own libass library,
// renderer and track, so instances on different threads share nothing but
// the count of renderers alive, by which they split libass's cache budget.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ycbcr_coding.h"
#include "render/subtitle_image.h"
#include "styled/ass_handles.h"
#include "styled/font_warnings.h"
#include "styled/styled_script.h"
#include "styled/styled_settings.h"

class StyledRenderer {
  public:
    // Null when libass cannot be set up or reads no track from the script.
    // `warn` gets one warning per font the script names that is missing.
    static std::unique_ptr<StyledRenderer> Create(const StyledScript& script,
                                                  const StyledSettings& settings,
                                                  FontWarnings::Sink warn);
    ~StyledRenderer();
    StyledRenderer(const StyledRenderer&) = delete;
    StyledRenderer& operator=(const StyledRenderer&) = delete;

    // The images of the moment `time` (milliseconds), in drawing order,
    // valid until the next call. `changed` tells whether libass reports
    // them different from the last call's. The colours are for the
    // compositor to blend in `target`: on a frame stored as R'G'B' they are
    // as the script gives them; on a Y'CbCr frame they are recoded from the
    // coding the script's YCbCr Matrix header names, as libass's players do.
    const std::vector<SubtitleImage>& Render(int64_t time, const ColourCoding& target,
                                             bool* changed);

  private:
    explicit StyledRenderer(FontWarnings::Sink warn);
    // Sets libass's cache limits to this renderer's share of the budget
    // when the number of renderers alive has changed.
    void ShareCaches();
    // libass's printf-style messages: the attribute lets the compiler check
    // the format where it is formed, not here.
    __attribute__((format(printf, 2, 0))) static void OnMessage(int level, const char* format,
                                                                va_list args, void* data);
    bool SetUp(const StyledScript& script, const StyledSettings& settings);
    bool ReadTrack(const StyledScript& script);

    FontWarnings warnings_;
    FontWarnings::Sink warn_;
    std::vector<std::string> clamped_;  // warnings of the budget, told at the first frame
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int cacheShares_ = 0;  // the renderers the cache limits were split among
    AssLibraryPtr library_;
    AssRendererPtr renderer_;
    AssTrackPtr track_;
    std::vector<SubtitleImage> images_;
    int32_t whiteLevel_ = 100;
    ColourCoding lastTarget_;
};
