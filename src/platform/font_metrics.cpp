#include "platform/font_metrics.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace {

// The face's vertical metrics in font units.
struct VerticalMetrics {
    double ascent = 0;   // above the baseline, positive
    double descent = 0;  // below the baseline, positive
    double lineGap = 0;  // recommended space beyond ascent + descent
    double unitsPerEm = 0;
};

// Windows takes ascent and descent from the OS/2 table's win values and
// the line gap from hhea; faces without those tables use FreeType's values.
VerticalMetrics ReadVerticalMetrics(FT_Face face) {
    VerticalMetrics metrics;
    metrics.unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double typoAscent = hhea ? hhea->Ascender : face->ascender;
    const double typoDescent = hhea ? -hhea->Descender : -face->descender;
    const double gap = hhea ? hhea->Line_Gap : face->height - (typoAscent + typoDescent);
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        metrics.ascent = os2->usWinAscent;
        metrics.descent = os2->usWinDescent;
    } else {
        metrics.ascent = typoAscent;
        metrics.descent = typoDescent;
    }
    metrics.lineGap = gap - ((metrics.ascent + metrics.descent) - (typoAscent + typoDescent));
    return metrics;
}

}  // namespace

FontMetrics ComputeFontMetrics(FT_Face face, double emPixels) {
    const VerticalMetrics units = ReadVerticalMetrics(face);
    FontMetrics metrics;
    if (units.unitsPerEm <= 0) {
        return metrics;
    }
    const double scale = emPixels / units.unitsPerEm;
    metrics.ascent = static_cast<int>(std::lround(units.ascent * scale));
    metrics.descent = static_cast<int>(std::lround(units.descent * scale));
    metrics.height = metrics.ascent + metrics.descent;
    metrics.externalLeading = std::max(0, static_cast<int>(std::lround(units.lineGap * scale)));
    return metrics;
}

double EmForCellHeight(FT_Face face, int cellHeight) {
    const VerticalMetrics units = ReadVerticalMetrics(face);
    const double cell = units.ascent + units.descent;
    if (cell <= 0 || units.unitsPerEm <= 0) {
        return 0;
    }
    return cellHeight * units.unitsPerEm / cell;
}
