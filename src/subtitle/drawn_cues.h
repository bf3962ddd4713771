#pragma once
// The cues on screen, each drawn on its own: decoded to UTF-16 and its
// markup taken out once, when it comes on screen, and kept while it stays,
// so that markup never reaches from one cue into another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "subtitle/drawn_text.h"
#include "subtitle/shown_cue.h"
#include "subtitle/srt/srt_markup.h"

class xcSubtitleManager;

// The most cues drawn at once; the later ones by key are left out, and so
// are those after the cues that reach kMostDrawnUnits together (the bound
// of one drawn text). A frame holds far fewer at any legible size, and the
// bounds keep the work of a redraw bounded whatever the file holds.
constexpr size_t kMostDrawnCues = 64;

class DrawnCues {
  public:
    struct Cue {
        int32_t key = 0;
        int64_t start = 0;  // ms, as stored
        int64_t end = 0;
        bool shown = true;     // see ShownCue
        std::string text;      // the stored text of an 8-bit file
        std::u16string textW;  // the stored text of a UTF-16 file
        MarkedText drawn;      // as it is drawn (see DrawnMarkedText)
    };

    // Makes the cues those of `shown` (key order), from the file `manager`
    // loaded: a cue still listed with the same text is kept as it is, the
    // others are made anew. True when the cues changed.
    bool Update(const xcSubtitleManager& manager, const std::vector<ShownCue>& shown);
    const std::vector<Cue>& Cues() const { return cues_; }

  private:
    std::vector<Cue> cues_;
};
