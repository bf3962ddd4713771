#pragma once
// Where white text belongs on HDR video. Full signal on a PQ or HLG picture
// is the display's peak brightness, which blinds a viewer; subtitles are
// drawn at reference white instead, 203 cd/m² by default (ITU-R BT.2408).

extern "C" {
#include <libavutil/pixfmt.h>
}

constexpr double kReferenceWhiteNits = 203;

// Whether the transfer is one of HDR's: PQ (SMPTE ST 2084) or HLG.
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);

// The signal, from 0 to 1, at which a picture of `transfer` shows `nits`:
// PQ's inverse EOTF; for HLG the inverse OOTF and OETF of a 1000 cd/m²
// display. 1 for other transfers and past the peak.
double SignalForNits(AVColorTransferCharacteristic transfer, double nits);
