/*
 * Chooses the SubtitleSource class for a codec id and gives the caller a new one to own.
 */
#include "track/source_factory.h"

#include "track/ass_packet_source.h"
#include "track/bitmap_packet_source.h"
#include "track/decoded_text_source.h"
#include "track/srt_packet_source.h"

std::unique_ptr<SubtitleSource> MakeSubtitleSource(AVCodecID codec) {
    switch (codec) {
        // The codecs with a source of their own come first: libavcodec marks SubRip and ASS as
        // text too, so the test below would give them DecodedTextSource.
        case AV_CODEC_ID_SUBRIP:
            return std::make_unique<SrtPacketSource>();
        case AV_CODEC_ID_ASS:
        case AV_CODEC_ID_SSA:
            return std::make_unique<AssPacketSource>();
        default:
            break;
    }
    if (IsBitmapSubtitleCodec(codec)) return std::make_unique<BitmapPacketSource>();
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    if (descriptor && descriptor->type == AVMEDIA_TYPE_SUBTITLE &&
        (descriptor->props & AV_CODEC_PROP_TEXT_SUB))
        return std::make_unique<DecodedTextSource>();
    return nullptr;
}
