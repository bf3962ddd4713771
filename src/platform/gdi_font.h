#pragma once
// A font made from a LOGFONTA: its metrics in pixels as GDI reports them.

#include <memory>

#include "platform/gdi.h"

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent
    int externalLeading = 0;
};

class GdiFont {
  public:
    // Null when no face can be loaded for the description.
    static std::unique_ptr<GdiFont> Create(const LOGFONTA& logFont);

    const FontMetrics& Metrics() const { return metrics_; }

  private:
    FontMetrics metrics_;
};
