#include "host/media/input_video.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/media/ffmpeg_log.h"
#include "host/media/frame_time.h"
#include "host/media/reference_white.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/parseutils.h>
}

namespace {
int FindVideoStream(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

// The cause of a failed open; a URL given without --allow-network was
// looked for as a local file, which the message says.
std::string OpenError(const std::string& path, const MediaOpening& opening, int status) {
    std::string cause = MediaOpenError(path, status);
    if (!opening.allowNetwork && status == AVERROR(ENOENT) && path.find("://") != std::string::npos)
        cause += " (read as a local file: a URL is read only with --allow-network)";
    return cause;
}

// One frame thread per core and one more, as libavcodec chooses by itself,
// but at most a dozen: past that, frame threads add frames of delay and
// frame buffers, not speed, and take cores from the burn's other stages.
int DecoderThreads() {
    constexpr int kMostThreads = 12;
    return std::min(av_cpu_count() + 1, kMostThreads);
}
}  // namespace

InputVideo::InputVideo(const std::string& path, const MediaOpening& opening)
    : path_(path), opening_(opening) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw HostError("out of memory opening '" + path + "'");
    raw->interrupt_callback.callback = CancelInterruptCallback;
    int rc = OpenMediaInput(&raw, path, opening);
    if (rc < 0)
        throw HostError("cannot open video '" + path + "': " + OpenError(path, opening, rc));
    format_.reset(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) throw HostError("cannot read video '" + path + "': " + AvError(rc));
    videoIndex_ = FindVideoStream(raw);
    if (videoIndex_ < 0) throw HostError("'" + path + "' has no video stream");
    if (raw->start_time != AV_NOPTS_VALUE) startTimeUs_ = raw->start_time;
    rotator_ = FrameRotator(FrameRotator::QuarterTurnsOf(videoStream()));

    OpenDecoder(0);
    if (IsHdrTransfer(decoder_->color_trc) && !HasContainerHdrLevels(videoStream()))
        ReadLevelsOfFirstFrame();
    knownDecoderErrors_ = VideoDecoderErrors();
}

void InputVideo::OpenDecoder(int errorRecognition) {
    const AVCodecParameters* par = videoStream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        throw HostError("'" + path_ + "': no decoder for its video codec " +
                        avcodec_get_name(par->codec_id));
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw HostError("out of memory opening '" + path_ + "'");
    decoder_->pkt_timebase = videoStream()->time_base;
    decoder_->thread_count = DecoderThreads();
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    decoder_->err_recognition |= errorRecognition;
    int rc = avcodec_parameters_to_context(decoder_.get(), par);
    if (rc < 0) throw HostError("'" + path_ + "': " + AvError(rc));
    rc = avcodec_open2(decoder_.get(), codec, nullptr);
    if (rc < 0) throw HostError("cannot decode the video of '" + path_ + "': " + AvError(rc));
    if (decoder_->width <= 0 || decoder_->height <= 0 || decoder_->pix_fmt == AV_PIX_FMT_NONE)
        throw HostError("'" + path_ + "': the video stream has no picture size or format");
}

namespace {

template <typename Record>
bool CopySideData(const AVStream* stream, AVPacketSideDataType type, Record* record) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, type, &size);
    if (!data || size < sizeof(Record)) return false;
    std::memcpy(record, data, sizeof(Record));
    return true;
}

template <typename Record>
void CopyFrameSideData(const AVFrame* frame, AVFrameSideDataType type, Record* record) {
    const AVFrameSideData* data = av_frame_get_side_data(frame, type);
    if (data && data->size >= sizeof(Record)) std::memcpy(record, data->data, sizeof(Record));
}

// The stream's mastering display and content light levels, where the
// container records them; each of the two where it does not, from the
// first frame's (`fromFrame`).
void CopyHdrLevels(const AVStream* stream, const VideoFormat& fromFrame, VideoFormat* format) {
    if (!CopySideData(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &format->masteringDisplay))
        format->masteringDisplay = fromFrame.masteringDisplay;
    if (!CopySideData(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &format->contentLight))
        format->contentLight = fromFrame.contentLight;
}

}  // namespace

bool InputVideo::HasContainerHdrLevels(const AVStream* stream) {
    return av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, nullptr) &&
           av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, nullptr);
}

// Encoders such as x265 and AV1's carry the levels in the stream (SEI,
// metadata units), which the decoder gives as side data of the frames. The
// first frame is decoded from packets read ahead, which ReadPacket hands
// out again: a pipe need not be read twice. Its errors are left to the
// burn's own decoding, which says them once.
void InputVideo::ReadLevelsOfFirstFrame() {
    constexpr size_t kMostPacketsAhead = 512;
    FramePtr frame = MakeFrame();
    if (!frame) throw HostError("out of memory");
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    bool decoded = false;
    while (!decoded && readAhead_.size() < kMostPacketsAhead) {
        PacketPtr packet = MakePacket();
        if (!packet) break;
        // The end or an error is met again when the burn reads on.
        if (av_read_frame(format_.get(), packet.get()) < 0) break;
        if (packet->stream_index == videoIndex_) {
            avcodec_send_packet(decoder_.get(), packet.get());
            decoded = avcodec_receive_frame(decoder_.get(), frame.get()) == 0;
        }
        readAhead_.push_back(std::move(packet));
    }
    if (!decoded) {
        avcodec_send_packet(decoder_.get(), nullptr);
        decoded = avcodec_receive_frame(decoder_.get(), frame.get()) == 0;
    }
    av_log_set_level(level);
    if (decoded) {
        CopyFrameSideData(frame.get(), AV_FRAME_DATA_MASTERING_DISPLAY_METADATA,
                          &firstFrameLevels_.masteringDisplay);
        CopyFrameSideData(frame.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL,
                          &firstFrameLevels_.contentLight);
    }
    avcodec_flush_buffers(decoder_.get());
}

VideoFormat InputVideo::videoFormat() const {
    const AVStream* stream = videoStream();
    VideoFormat f;
    f.width = decoder_->width;
    f.height = decoder_->height;
    f.pixelFormat = decoder_->pix_fmt;
    f.timeBase = stream->time_base;
    f.frameRate = av_guess_frame_rate(format_.get(), const_cast<AVStream*>(stream), nullptr);
    f.sampleAspectRatio =
        av_guess_sample_aspect_ratio(format_.get(), const_cast<AVStream*>(stream), nullptr);
    f.colorRange = decoder_->color_range;
    f.colorPrimaries = decoder_->color_primaries;
    f.colorTransfer = decoder_->color_trc;
    f.colorSpace = decoder_->colorspace;
    f.chromaLocation = decoder_->chroma_sample_location;
    CopyHdrLevels(stream, firstFrameLevels_, &f);
    if (rotator_.quarterTurns() == 0) return f;
    if (rotator_.quarterTurns() != 2) {
        std::swap(f.width, f.height);
        if (f.sampleAspectRatio.num > 0) f.sampleAspectRatio = av_inv_q(f.sampleAspectRatio);
    }
    FrameRotator::ToUprightFormat(&f);
    return f;
}

void InputVideo::DecodeStrictly() { OpenDecoder(AV_EF_EXPLODE); }

int64_t InputVideo::durationUs() const {
    const AVStream* stream = videoStream();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    return format_->duration > 0 ? format_->duration : 0;
}

int64_t InputVideo::expectedFrames() const {
    const AVStream* stream = videoStream();
    if (stream->nb_frames > 0) return stream->nb_frames;
    AVRational rate = videoFormat().frameRate;
    if (rate.num <= 0 || rate.den <= 0) return 0;
    return av_rescale_q(VideoDurationUs(), AV_TIME_BASE_Q, av_inv_q(rate));
}

int64_t InputVideo::VideoDurationUs() const {
    const AVStream* stream = videoStream();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    // Matroska keeps each stream's length in a tag; the container's length
    // is that of its longest stream, often the audio.
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
    int64_t tagged = 0;
    if (tag && av_parse_time(&tagged, tag->value, 1) == 0 && tagged > 0) return tagged;
    return durationUs();
}

bool InputVideo::EndedEarly(int64_t framesDecoded) const {
    constexpr int64_t kSlackUs = 1000000;
    const int64_t expected = expectedFrames();
    const int64_t duration = VideoDurationUs();
    // Containers that announce no length (MPEG-TS, raw streams) show a cut
    // by the frame it cut through: one of the latest frames came out damaged
    // (the latest in decoding order need not be the latest shown).
    constexpr int64_t kLastFramesUs = 500000;
    if (CutInsideATransportPacket()) return true;
    if (lastDamagedUs_ != INT64_MIN && lastDamagedUs_ + kLastFramesUs >= latestFrameUs_)
        return true;
    return expected > 0 && framesDecoded < expected && duration > 0 &&
           lastFrameTimeUs_ + kSlackUs < duration;
}

// An MPEG-TS file is a run of whole packets of 188 bytes (192 with the
// time codes of M2TS): a file of another length was cut, and the demuxer
// leaves the broken packet out without a word.
bool InputVideo::IsTransportStream() const {
    return std::strcmp(format_->iformat->name, "mpegts") == 0;
}

bool InputVideo::CutInsideATransportPacket() const {
    if (!IsTransportStream() || !format_->pb) return false;
    const int64_t size = avio_size(format_->pb);
    return size > 0 && size % 188 != 0 && size % 192 != 0;
}

bool InputVideo::ReadPacket(AVPacket* packet) {
    if (!readAhead_.empty()) {
        av_packet_move_ref(packet, readAhead_.front().get());
        readAhead_.pop_front();
        return true;
    }
    int rc = av_read_frame(format_.get(), packet);
    if (rc == AVERROR_EOF) return false;
    if (rc == AVERROR_EXIT) return false;
    if (rc < 0) throw HostError("cannot read '" + path_ + "': " + AvError(rc));
    return true;
}

void InputVideo::SendToDecoder(const AVPacket* packet) {
    // Containers without an index (MPEG-TS) seek to about the right place;
    // what comes before the next keyframe cannot be decoded. A stream that
    // marks no keyframe at all is decoded after a while all the same.
    constexpr int kMostPacketsBeforeKeyframe = 1000;
    if (packet && packetsToKeyframe_ >= 0) {
        bool key = packet->flags & AV_PKT_FLAG_KEY;
        if (!key && ++packetsToKeyframe_ <= kMostPacketsBeforeKeyframe) return;
        packetsToKeyframe_ = -1;
    }
    if (packet && packet->pts != AV_NOPTS_VALUE)
        latestSentUs_ = std::max(
            latestSentUs_,
            av_rescale_q(packet->pts, videoStream()->time_base, AV_TIME_BASE_Q) - startTimeUs_);
    int rc = avcodec_send_packet(decoder_.get(), packet);
    if (rc == AVERROR_INVALIDDATA) {
        ++damagedPackets_;
        return;
    }
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN))
        throw HostError("cannot decode the video of '" + path_ + "': " + AvError(rc));
}

// A frame is damaged when it carries error flags, or when a video decoder
// logged an error since the last frame: with frame threads the flags are
// lost, and the damaged frame is then one of those sent but not yet
// received, put at the latest of them.
void InputVideo::NoteDamage(const AVFrame* frame) {
    const uint64_t errors = VideoDecoderErrors();
    const bool logged = errors != knownDecoderErrors_;
    knownDecoderErrors_ = errors;
    if (afterSeek_) {
        afterSeek_ = false;
        return;
    }
    int64_t damagedUs = INT64_MIN;
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
        damagedUs = lastFrameTimeUs_;
    else if (logged)
        damagedUs = std::max(lastFrameTimeUs_, latestSentUs_);
    if (damagedUs == INT64_MIN) return;
    ++damagedFrames_;
    if (firstDamagedUs_ == INT64_MIN) firstDamagedUs_ = damagedUs;
    lastDamagedUs_ = std::max(lastDamagedUs_, damagedUs);
}

bool InputVideo::ReceiveFrame(AVFrame* frame) {
    for (;;) {
        int rc = avcodec_receive_frame(decoder_.get(), frame);
        if (rc == 0) {
            lastFrameTimeUs_ = FrameTimeUs(frame);
            NoteDamage(frame);
            latestFrameUs_ = std::max(latestFrameUs_, lastFrameTimeUs_);
            return true;
        }
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return false;
        if (rc != AVERROR_INVALIDDATA)
            throw HostError("cannot decode the video of '" + path_ + "': " + AvError(rc));
        ++damagedPackets_;
    }
}

int64_t InputVideo::FrameTimeUs(const AVFrame* frame) const {
    const int64_t pts = SourceTime(*frame);
    if (pts == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(pts, videoStream()->time_base, AV_TIME_BASE_Q) - startTimeUs_;
}

bool InputVideo::seekable() const {
    return format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

void InputVideo::SeekBefore(int64_t timeUs) {
    int64_t target = timeUs + startTimeUs_;
    // MPEG-TS has no index: a seek by time to its first timestamp can land
    // past the first key frame (a stream copied from MP4 with B-frames starts
    // its decoding times before that timestamp), and decoding would then
    // start at the next one. Its start is its first byte.
    int rc = timeUs <= 0 && IsTransportStream()
                 ? av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE)
                 : -1;
    if (rc < 0) rc = avformat_seek_file(format_.get(), -1, INT64_MIN, target, target, 0);
    if (rc < 0) rc = av_seek_frame(format_.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) throw HostError("cannot seek in '" + path_ + "': " + AvError(rc));
    avcodec_flush_buffers(decoder_.get());
    packetsToKeyframe_ = 0;
    latestSentUs_ = INT64_MIN;
    afterSeek_ = true;
    readAhead_.clear();
}
