/*
 * Takes packets and decoder configuration apart into bare NAL units, classifies them by their
 * header, and puts units back together in either framing. ExtradataParameterSets comes first in
 * use, since the framing it reports is what SplitNalUnits needs for the stream's packets. Units
 * keep their emulation prevention bytes throughout; only BitReader drops them, in its own copy,
 * when the fields of an H.264 set are read. Unusable input is reported by the result (false, -1,
 * an unset `valid` or an empty vector), and an output list may then hold the units found so far.
 */
#include "host/smart/nal_units.h"

namespace {
constexpr int kH264Idr = 5;
constexpr int kH264Sps = 7;
constexpr int kH264Pps = 8;
constexpr int kHevcFirstIrap = 16;    // BLA_W_LP
constexpr int kHevcLastIrap = 21;     // CRA_NUT
constexpr int kHevcFirstLeading = 6;  // RADL_N
constexpr int kHevcLastLeading = 9;   // RASL_R
constexpr int kHevcVps = 32;
constexpr int kHevcPps = 34;

// Reads the bits of a unit's payload, emulation prevention bytes left out.
class BitReader {
  public:
    // Skips the unit header, then drops each 3 that follows two zeros: 00 00 03 01 is read as 00
    // 00 01. The zero count restarts after a dropped byte, so 00 00 03 00 00 03 loses both.
    BitReader(const NalUnit& unit, size_t headerBytes) {
        int zeros = 0;
        for (size_t i = headerBytes; i < unit.size(); ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = unit[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(unit[i]);
        }
    }
    // Once false it stays false, and reads past the end give zeros, so a parser may read on and
    // check once at the end.
    bool ok() const { return ok_; }
    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 1 | Bit();
        return value;
    }
    // Exp-Golomb: leading zeros, a one, then as many bits as there were zeros. 00101 has two
    // zeros, so the value is 3 + 1 = 4.
    uint32_t Ue() {
        int zeros = 0;
        while (ok_ && Bit() == 0) {
            // More than 31 zeros would shift a 32-bit one out of its width.
            if (++zeros > 31) ok_ = false;
        }
        if (!ok_) return 0;
        return (uint32_t{1} << zeros) - 1 + Bits(zeros);
    }
    // Codes 1, 2, 3, 4 stand for 1, -1, 2, -2. The largest code Ue gives is 2^32 - 2, so both
    // halves fit an int32_t.
    int32_t Se() {
        uint32_t code = Ue();
        return code & 1 ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
    }

  private:
    uint32_t Bit() {
        if (position_ >= bytes_.size() * 8) {
            ok_ = false;
            return 0;
        }
        uint32_t bit = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
        ++position_;
        return bit;
    }
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

// The values are not kept; the list is walked only to reach the field after it. Once `next` is 0
// the remaining entries take no bits: a first delta of -8 gives (8 - 8 + 256) % 256 = 0, and
// reading stops there.
void SkipScalingList(BitReader& bits, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && bits.ok(); ++j) {
        if (next != 0) next = (last + bits.Se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// Profiles whose sequence set carries the chroma format, bit depths and scaling lists. A profile
// wrongly listed or left out shifts every field read after them. MakeAvcRecord uses the same list
// for the record's tail.
bool HighProfile(int profile) {
    switch (profile) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
        case 138:
        case 139:
        case 134:
        case 135:
            return true;
        default:
            return false;
    }
}

// Big-endian, four bytes at most. The caller checks that they lie within the data.
uint32_t ReadBig(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

void AppendBig(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// `count` units from `*at` on, each after its 2-byte length, as both
// decoder configuration records list their parameter sets; false when one
// runs past the end.
bool ReadPrefixedUnits(const uint8_t* data, size_t size, size_t count, size_t* at,
                       std::vector<NalUnit>* units) {
    for (size_t i = 0; i < count; ++i) {
        if (*at + 2 > size) return false;
        const size_t length = ReadBig(data + *at, 2);
        *at += 2;
        if (*at + length > size) return false;
        units->emplace_back(data + *at, data + *at + length);
        *at += length;
    }
    return true;
}

// Units of an avcC record; false when it is not one.
bool ReadAvcRecord(const uint8_t* data, size_t size, std::vector<NalUnit>* units,
                   NalFraming* framing) {
    // The five fixed bytes and the two list counts make seven. `framing` is written before the
    // lists are checked, so a failed try leaves it changed and the caller must reset it.
    if (size < 7 || data[0] != 1) return false;
    framing->annexB = false;
    framing->lengthSize = (data[4] & 3) + 1;
    size_t at = 5;
    // Sequence sets come first, their count in the low five bits (0xE1 means one); picture sets
    // follow with a whole byte. What comes after the second list is not read.
    for (int list = 0; list < 2; ++list) {
        if (at >= size) return false;
        int count = list == 0 ? data[at] & 0x1F : data[at];
        ++at;
        if (!ReadPrefixedUnits(data, size, static_cast<size_t>(count), &at, units)) return false;
    }
    return true;
}

// Units of an hvcC record; false when it is not one.
bool ReadHevcRecord(const uint8_t* data, size_t size, std::vector<NalUnit>* units,
                    NalFraming* framing) {
    if (size < 23 || data[0] != 1) return false;
    framing->annexB = false;
    framing->lengthSize = (data[21] & 3) + 1;
    size_t at = 23;
    for (int array = 0; array < data[22]; ++array) {
        // Each array opens with a byte that is passed over and a two-byte count.
        if (at + 3 > size) return false;
        size_t count = ReadBig(data + at + 1, 2);
        at += 3;
        if (!ReadPrefixedUnits(data, size, count, &at, units)) return false;
    }
    return true;
}

// The start of the next start code at or after `from`, `size` when none.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from) {
    // Written as i + 3 <= size because size - 3 would wrap around for shorter data.
    for (size_t i = from; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    return size;
}
}  // namespace

bool SplitNalUnits(const uint8_t* data, size_t size, const NalFraming& framing,
                   std::vector<NalUnit>* units) {
    units->clear();
    // In this framing empty data is a success with no units, whereas Annex B data needs at least
    // one start code.
    if (!framing.annexB) {
        const size_t prefix = static_cast<size_t>(framing.lengthSize);
        for (size_t at = 0; at < size;) {
            if (at + prefix > size) return false;
            size_t length = ReadBig(data + at, framing.lengthSize);
            at += prefix;
            // Compared with what is left rather than added to `at`, so a huge length cannot
            // overflow the sum.
            if (length > size - at) return false;
            units->emplace_back(data + at, data + at + length);
            at += length;
        }
        return true;
    }
    size_t start = NextStartCode(data, size, 0);
    if (start == size) return false;
    // In 00 00 00 01 67 42 00 00 00 01 68 the codes are found at 1 and 7. The first unit runs from
    // 4 to 7 and gives up its trailing zero, which leaves 67 42.
    while (start < size) {
        size_t begin = start + 3;
        size_t next = NextStartCode(data, size, begin);
        size_t end = next;
        // Zero bytes before a start code belong to it (four-byte codes,
        // trailing zeros), not to the unit.
        while (end > begin && data[end - 1] == 0) --end;
        if (end > begin) units->emplace_back(data + begin, data + end);
        start = next;
    }
    return true;
}

std::vector<uint8_t> JoinNalUnits(const std::vector<NalUnit>& units, const NalFraming& framing) {
    std::vector<uint8_t> out;
    for (const NalUnit& unit : units) {
        // The start code is the value 1 in four bytes; a length prefix of four bytes for a
        // five-byte unit is 00 00 00 05.
        if (framing.annexB)
            AppendBig(&out, 1, 4);
        else
            AppendBig(&out, static_cast<uint32_t>(unit.size()), framing.lengthSize);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

int NalType(AVCodecID codec, const NalUnit& unit) {
    if (unit.empty()) return -1;
    // HEVC keeps the type in the middle six bits of the first byte, so 0x26 is 19; H.264 keeps it
    // in the low five, so 0x65 is 5. Any codec other than HEVC is read as H.264.
    return codec == AV_CODEC_ID_HEVC ? unit[0] >> 1 & 0x3F : unit[0] & 0x1F;
}

bool IsParameterSet(AVCodecID codec, const NalUnit& unit) {
    const int type = NalType(codec, unit);
    if (codec == AV_CODEC_ID_HEVC) return type >= kHevcVps && type <= kHevcPps;
    return type == kH264Sps || type == kH264Pps;
}

bool IsRandomAccessPicture(AVCodecID codec, const NalUnit& unit) {
    const int type = NalType(codec, unit);
    if (codec == AV_CODEC_ID_HEVC) return type >= kHevcFirstIrap && type <= kHevcLastIrap;
    // For H.264 only IDR counts; an intra picture of another type does not start a group.
    return type == kH264Idr;
}

bool IsLeadingPicture(AVCodecID codec, const NalUnit& unit) {
    const int type = NalType(codec, unit);
    return codec == AV_CODEC_ID_HEVC && type >= kHevcFirstLeading && type <= kHevcLastLeading;
}

bool MarkBrokenLink(AVCodecID codec, NalUnit* unit) {
    constexpr int kHevcCra = 21;
    constexpr int kHevcBlaWithoutLeading = 18;  // BLA_N_LP
    // An empty unit has type -1 and stops here, before its first byte is touched. Mask 0x81 keeps
    // the two bits around the type, so 0x2A becomes 0x24.
    if (codec != AV_CODEC_ID_HEVC || NalType(codec, *unit) != kHevcCra) return false;
    (*unit)[0] = static_cast<uint8_t>(((*unit)[0] & 0x81) | kHevcBlaWithoutLeading << 1);
    return true;
}

// Fields have no fixed place: each starts where the one before ended, so even those not wanted
// must be read, in this order. Reading stops after the frame-only flag, the last one needed.
H264Sequence ReadH264Sequence(const NalUnit& sps) {
    H264Sequence s;
    if (NalType(AV_CODEC_ID_H264, sps) != kH264Sps) return s;
    BitReader bits(sps, 1);
    s.profile = static_cast<int>(bits.Bits(8));
    bits.Bits(8);
    s.level = static_cast<int>(bits.Bits(8));
    s.id = static_cast<int>(bits.Ue());
    if (HighProfile(s.profile)) {
        s.chromaFormat = static_cast<int>(bits.Ue());
        // This bit is present only for chroma format 3.
        if (s.chromaFormat == 3) bits.Bits(1);
        s.bitDepthLuma = static_cast<int>(bits.Ue()) + 8;
        s.bitDepthChroma = static_cast<int>(bits.Ue()) + 8;
        bits.Bits(1);  // qpprime_y_zero_transform_bypass_flag
        if (bits.Bits(1)) {
            const int lists = s.chromaFormat == 3 ? 12 : 8;
            // The first six lists have 16 entries and the others 64; a list whose flag is 0 takes
            // no further bits.
            for (int i = 0; i < lists && bits.ok(); ++i)
                if (bits.Bits(1)) SkipScalingList(bits, i < 6 ? 16 : 64);
        }
    }
    bits.Ue();  // log2_max_frame_num_minus4
    const uint32_t pocType = bits.Ue();
    if (pocType == 0) {
        bits.Ue();
    } else if (pocType == 1) {
        bits.Bits(1);
        bits.Se();
        bits.Se();
        const uint32_t cycle = bits.Ue();
        // Both limits keep a damaged count from holding the loop for long.
        for (uint32_t i = 0; i < cycle && i < 256 && bits.ok(); ++i) bits.Se();
    }
    s.maxRefFrames = static_cast<int>(bits.Ue());
    bits.Bits(1);  // gaps_in_frame_num_value_allowed_flag
    bits.Ue();     // pic_width_in_mbs_minus1
    bits.Ue();     // pic_height_in_map_units_minus1
    s.framesOnly = bits.Bits(1) == 1;
    s.valid = bits.ok() && s.id < 32;
    return s;
}

int ReadH264PictureSetId(const NalUnit& pps) {
    if (NalType(AV_CODEC_ID_H264, pps) != kH264Pps) return -1;
    BitReader bits(pps, 1);
    const uint32_t id = bits.Ue();
    // Compared while still unsigned, so that a large value cannot turn negative in the cast and
    // pass.
    return bits.ok() && id < 256 ? static_cast<int>(id) : -1;
}

std::vector<NalUnit> ExtradataParameterSets(AVCodecID codec, const uint8_t* data, size_t size,
                                            NalFraming* framing) {
    std::vector<NalUnit> units;
    *framing = NalFraming{};
    if (!data || size == 0) return units;
    // The record form is tried first. Its first byte must be 1, while Annex B data opens with a
    // zero, so the two are not confused.
    const bool record = codec == AV_CODEC_ID_HEVC ? ReadHevcRecord(data, size, &units, framing)
                                                  : ReadAvcRecord(data, size, &units, framing);
    if (record) return units;
    // The failed try may have left units and a length size behind; both are cleared before reading
    // as Annex B.
    units.clear();
    *framing = NalFraming{};
    if (!SplitNalUnits(data, size, *framing, &units)) units.clear();
    std::vector<NalUnit> sets;
    for (NalUnit& unit : units)
        if (IsParameterSet(codec, unit)) sets.push_back(std::move(unit));
    return sets;
}

std::vector<uint8_t> MakeAvcRecord(const std::vector<NalUnit>& sequenceSets,
                                   const std::vector<NalUnit>& pictureSets) {
    std::vector<uint8_t> out;
    // The counts must fit the record's 5-bit and 8-bit fields, and bytes 1 to 3 of the first set
    // are copied below. An empty result means no record could be made.
    if (sequenceSets.empty() || sequenceSets.size() > 31 || pictureSets.size() > 255 ||
        sequenceSets.front().size() < 4)
        return out;
    for (const auto* sets : {&sequenceSets, &pictureSets})
        for (const NalUnit& unit : *sets)
            if (unit.size() > 0xFFFF) return out;
    const NalUnit& first = sequenceSets.front();
    // The last byte's low two bits are the prefix length minus one, here 3 for four bytes.
    out = {1, first[1], first[2], first[3], 0xFF};
    // Two sets give 0xE2, which ReadAvcRecord masks back to 2.
    out.push_back(static_cast<uint8_t>(0xE0 | sequenceSets.size()));
    for (const NalUnit& sps : sequenceSets) {
        AppendBig(&out, static_cast<uint32_t>(sps.size()), 2);
        out.insert(out.end(), sps.begin(), sps.end());
    }
    out.push_back(static_cast<uint8_t>(pictureSets.size()));
    for (const NalUnit& pps : pictureSets) {
        AppendBig(&out, static_cast<uint32_t>(pps.size()), 2);
        out.insert(out.end(), pps.begin(), pps.end());
    }
    // The high profiles' record states the chroma format and bit depths.
    const H264Sequence s = ReadH264Sequence(first);
    // Left out when the first set cannot be read, since its values would be mere defaults.
    if (s.valid && HighProfile(s.profile)) {
        out.push_back(static_cast<uint8_t>(0xFC | (s.chromaFormat & 3)));
        // Depths are stored less 8: 10 bits gives 0xFA.
        out.push_back(static_cast<uint8_t>(0xF8 | ((s.bitDepthLuma - 8) & 7)));
        out.push_back(static_cast<uint8_t>(0xF8 | ((s.bitDepthChroma - 8) & 7)));
        out.push_back(0);
    }
    return out;
}
