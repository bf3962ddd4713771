#pragma once
// The NAL units of H.264 and HEVC packets and parameter sets: split from
// and joined into either framing (Annex B start codes or length prefixes),
// with the few header fields a splice of two encodings needs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct NalFraming {
    bool annexB = true;
    int lengthSize = 4;  // bytes of each length prefix when not Annex B
};

using NalUnit = std::vector<uint8_t>;

// The units of `data`; false when the bytes do not hold whole units in
// that framing (a damaged or truncated packet).
bool SplitNalUnits(const uint8_t* data, size_t size, const NalFraming& framing,
                   std::vector<NalUnit>* units);
std::vector<uint8_t> JoinNalUnits(const std::vector<NalUnit>& units, const NalFraming& framing);

// The unit's type (H.264: 5 bits; HEVC: 6 bits), -1 for an empty unit.
int NalType(AVCodecID codec, const NalUnit& unit);
bool IsParameterSet(AVCodecID codec, const NalUnit& unit);
// An H.264 IDR picture, or an HEVC IRAP picture (IDR, BLA, CRA).
bool IsRandomAccessPicture(AVCodecID codec, const NalUnit& unit);
// An HEVC leading picture (RADL, RASL): decoded after its IRAP picture and
// shown before it.
bool IsLeadingPicture(AVCodecID codec, const NalUnit& unit);
// Turns an HEVC CRA picture's unit into a BLA one without leading
// pictures (the same slice header syntax): a splice point whose pictures
// before it in decoding order are another encoding's. The decoder then
// refers to nothing before it, yet still shows the pictures it holds,
// which a CRA after an end of sequence would drop. False for any other
// unit, which stays as it is.
bool MarkBrokenLink(AVCodecID codec, NalUnit* unit);

// What an H.264 sequence parameter set says of the pictures it governs;
// `valid` false when it cannot be read.
struct H264Sequence {
    bool valid = false;
    int id = -1;
    int profile = 0;
    int level = 0;
    int chromaFormat = 1;
    int bitDepthLuma = 8;
    int bitDepthChroma = 8;
    int maxRefFrames = 0;
    bool framesOnly = true;  // frame_mbs_only_flag: no field coding
};
H264Sequence ReadH264Sequence(const NalUnit& sps);
// The id of an H.264 picture parameter set, -1 when it cannot be read.
int ReadH264PictureSetId(const NalUnit& pps);

// The parameter sets held by codec extradata, either an avcC/hvcC record or
// Annex B units; `framing` receives the packets' framing it implies.
std::vector<NalUnit> ExtradataParameterSets(AVCodecID codec, const uint8_t* data, size_t size,
                                            NalFraming* framing);
// An avcC record holding `sequenceSets` and `pictureSets`, length prefixes
// of four bytes; its profile and level those of the first sequence set.
std::vector<uint8_t> MakeAvcRecord(const std::vector<NalUnit>& sequenceSets,
                                   const std::vector<NalUnit>& pictureSets);
