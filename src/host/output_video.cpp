/*
 * Decoded frames are fitted to the encoder, given strictly rising times and encoded, while audio
 * comes from input packets through a route per stream or from generated frames through an encoder.
 * Streams and metadata must be in place before Start writes the header; Finish then drains the
 * encoders and writes the trailer. Packets of every kind end in WritePacket, where the muxer
 * interleaves them. The final path serves for the format guess and for messages, while the bytes
 * go to the write path.
 */
#include "host/output_video.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "host/cancellation.h"
#include "host/host_error.h"

namespace {
constexpr int kDefaultCrf = 20;

bool Supports(const AVCodec* codec, AVPixelFormat format) {
    // A codec without a list does not say what it takes, so the format passes and opening the
    // encoder decides.
    if (!codec->pix_fmts) return true;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec, const VideoFormat& source,
                                const std::string& wanted) {
    // A format asked for by name is used exactly or refused, never replaced by a similar one.
    if (!wanted.empty()) {
        AVPixelFormat format = av_get_pix_fmt(wanted.c_str());
        if (format == AV_PIX_FMT_NONE) throw HostError("unknown pixel format '" + wanted + "'");
        if (!Supports(codec, format))
            throw HostError("the encoder " + std::string(codec->name) +
                            " does not take the pixel format " + wanted);
        return format;
    }
    if (Supports(codec, source.pixelFormat)) return source.pixelFormat;
    // The list cannot be null here, since Supports accepts every format in that case. The 0 means
    // that losing an alpha channel does not count against a candidate.
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source.pixelFormat, 0, nullptr);
}

// The encoder's complaint is not shown when another attempt follows.
int OpenQuietly(AVCodecContext* context, const AVCodec* codec, bool quietly) {
    // The log level is global to FFmpeg, so it is put back whether or not the encoder opens.
    int level = av_log_get_level();
    if (quietly) av_log_set_level(AV_LOG_FATAL);
    int rc = avcodec_open2(context, codec, nullptr);
    av_log_set_level(level);
    return rc;
}

bool HasOption(AVCodecContext* context, const char* name) {
    // Options such as crf belong to single encoders and live in priv_data. avcodec_alloc_context3
    // has already created it when the codec is passed, so this works before the encoder is opened.
    return context->priv_data &&
           av_opt_find(context->priv_data, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN) != nullptr;
}
}  // namespace

OutputVideo::OutputVideo(const std::string& finalPath, const std::string& writePath,
                         const std::string& container)
    : finalPath_(finalPath), writePath_(writePath), packet_(MakePacket()) {
    AVFormatContext* raw = nullptr;
    // A container given by name wins over the extension. The guess uses the final path because the
    // write path may be a temporary name.
    int rc = avformat_alloc_output_context2(
        &raw, nullptr, container.empty() ? nullptr : container.c_str(), finalPath.c_str());
    if (rc < 0 || !raw) {
        if (!container.empty()) throw HostError("unknown output format '" + container + "'");
        throw HostError("cannot tell the container format from the name '" + finalPath +
                        "': use an extension such as .mp4 or .mkv, or --format NAME");
    }
    // The context is owned from here on, so the throws below free it.
    format_.reset(raw);
    if (!packet_) throw HostError("out of memory");
    // Muxers that reopen their file (mp4's faststart) must find the bytes
    // where they are written.
    av_freep(&raw->url);
    raw->url = av_strdup(writePath.c_str());
    if (!raw->url) throw HostError("out of memory");
}

void OutputVideo::AddVideo(const VideoFormat& source, const EncoderSettings& settings) {
    const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
    // The lookup by name also finds audio encoders such as "aac", hence the check of the type.
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        throw HostError("unknown video encoder '" + settings.encoder + "'");
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_) throw HostError("out of memory");
    ConfigureVideoEncoder(codec, source, settings);
    bool frameRateKnown = source.frameRate.num > 0 && source.frameRate.den > 0;
    // A second attempt helps only if it would differ from the first: 1/90000 at 25 frames per
    // second can fall back to 1/25, but a source already at 1/25 cannot.
    bool canRetry = frameRateKnown && av_cmp_q(source.timeBase, av_inv_q(source.frameRate)) != 0;
    int rc = OpenQuietly(video_.get(), codec, canRetry);
    if (rc < 0 && canRetry) {
        // Some encoders (MPEG-2, MPEG-4) take only a time base of one tick
        // per frame; the frames' times are rescaled to it.
        video_.reset(avcodec_alloc_context3(codec));
        if (!video_) throw HostError("out of memory");
        ConfigureVideoEncoder(codec, source, settings);
        // Only the encoder's time base changes. sourceTimeBase_ keeps the source's, so WriteVideo
        // turns a pts of 3600 at 1/90000 into 1 at 1/25.
        video_->time_base = av_inv_q(source.frameRate);
        rc = avcodec_open2(video_.get(), codec, nullptr);
    }
    if (rc < 0)
        throw HostError("cannot open the video encoder " + settings.encoder + ": " + AvError(rc));
    // The stream is made after the encoder is open because opening fills in parameters the muxer
    // needs, such as the codec's extradata.
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_ || avcodec_parameters_from_context(videoStream_->codecpar, video_.get()) < 0)
        throw HostError("out of memory");
    // This is a hint; the muxer may pick another time base when it writes the header, which is why
    // EncodeVideo rescales each packet.
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
}

void OutputVideo::ConfigureVideoEncoder(const AVCodec* codec, const VideoFormat& source,
                                        const EncoderSettings& settings) {
    AVCodecContext* c = video_.get();
    c->width = source.width;
    c->height = source.height;
    c->pix_fmt = ChoosePixelFormat(codec, source, settings.pixelFormat);
    if (c->pix_fmt == AV_PIX_FMT_NONE)
        throw HostError("the encoder " + settings.encoder + " takes no usable pixel format");
    sourceTimeBase_ = source.timeBase;
    c->time_base = source.timeBase;
    // With an unknown rate the field stays unset, and NextVideoPts then steps by a single tick.
    if (source.frameRate.num > 0 && source.frameRate.den > 0) c->framerate = source.frameRate;
    c->sample_aspect_ratio = source.sampleAspectRatio;
    c->color_range = source.colorRange;
    c->color_primaries = source.colorPrimaries;
    c->color_trc = source.colorTransfer;
    c->colorspace = source.colorSpace;
    c->chroma_sample_location = source.chromaLocation;
    // Zero lets FFmpeg choose the number of threads.
    c->thread_count = 0;
    // Containers such as MP4 keep the codec's headers once in the file header instead of in the
    // packets. The encoder must know this before it is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // A negative crf means that none was given: an encoder with the option then gets the default
    // of 20, and one without it keeps its own rate control. Zero is a real value. An explicit crf
    // that the encoder cannot honour is an error, so that it is not silently ignored.
    bool hasCrf = HasOption(c, "crf");
    if (settings.crf >= 0 && !hasCrf)
        throw HostError("the encoder " + settings.encoder + " has no --crf setting");
    if (hasCrf)
        av_opt_set_int(c->priv_data, "crf", settings.crf >= 0 ? settings.crf : kDefaultCrf, 0);
    if (!settings.preset.empty()) {
        if (!HasOption(c, "preset"))
            throw HostError("the encoder " + settings.encoder + " has no --preset setting");
        if (av_opt_set(c->priv_data, "preset", settings.preset.c_str(), 0) < 0)
            throw HostError("the encoder " + settings.encoder + " has no preset '" +
                            settings.preset + "'");
    }
}

// Call it after AddVideo, or the video stream's tags and disposition are skipped, and before
// Start, because the header carries them.
void OutputVideo::CopyMetadataFrom(const AVFormatContext* input, const AVStream* video) {
    av_dict_copy(&format_->metadata, input->metadata, 0);
    // Tags that describe the old encoding would be wrong for the new one.
    av_dict_set(&format_->metadata, "encoder", nullptr, 0);
    if (videoStream_) {
        av_dict_copy(&videoStream_->metadata, video->metadata, 0);
        av_dict_set(&videoStream_->metadata, "encoder", nullptr, 0);
        av_dict_set(&videoStream_->metadata, "DURATION", nullptr, 0);
        videoStream_->disposition = video->disposition;
    }
}

std::vector<std::string> OutputVideo::AddAudioFrom(const AVFormatContext* input) {
    std::vector<std::string> notes;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        std::string note;
        auto route = AudioRoute::Create(format_.get(), stream, &note);
        if (!note.empty()) notes.push_back(note);
        // The key is the input's stream index, which WriteInputPacket looks up. A stream that gets
        // no route is left out of the output.
        if (route) audioRoutes_[static_cast<int>(i)] = std::move(route);
    }
    return notes;
}

void OutputVideo::AddGeneratedAudio(int sampleRate, const AVChannelLayout& layout) {
    // AAC plays nearly everywhere; other containers get their own default.
    AVCodecID codec =
        avformat_query_codec(format_->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) == 1
            ? AV_CODEC_ID_AAC
            : format_->oformat->audio_codec;
    // A container without a default audio codec gets no sound. generatedAudio_ stays null, and
    // WriteAudioFrame then ignores its frames.
    if (codec == AV_CODEC_ID_NONE) return;
    bool globalHeader = format_->oformat->flags & AVFMT_GLOBALHEADER;
    generatedAudio_ = std::make_unique<AudioEncoder>(codec, sampleRate, layout, globalHeader);
    generatedStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!generatedStream_ ||
        avcodec_parameters_from_context(generatedStream_->codecpar, generatedAudio_->context()) < 0)
        throw HostError("out of memory");
    generatedStream_->time_base = generatedAudio_->context()->time_base;
}

void OutputVideo::Start() {
    AVFormatContext* f = format_.get();
    // Formats with this flag do their own input and output, so pb stays null for them.
    if (!(f->oformat->flags & AVFMT_NOFILE)) {
        // FFmpeg asks this callback during blocking I/O whether to give up, so a cancelled run
        // need not wait.
        AVIOInterruptCB interrupt{CancelInterruptCallback, nullptr};
        int rc = avio_open2(&f->pb, writePath_.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
    AVDictionary* options = nullptr;
    // MP4 moves its index to the front for players that stream it; into a
    // pipe, which cannot go back, it writes fragments instead.
    if (!std::string(f->oformat->name).compare(0, 3, "mov") ||
        std::string(f->oformat->name).find("mp4") != std::string::npos) {
        bool seekable = f->pb && (f->pb->seekable & AVIO_SEEKABLE_NORMAL);
        av_dict_set(&options, "movflags",
                    seekable ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof", 0);
    }
    int rc = avformat_write_header(f, &options);
    // Options the muxer did not use are left in the dictionary, so it is freed before the error
    // check can throw.
    av_dict_free(&options);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    // Set only once the header is out, because Finish may write a trailer only after a header.
    started_ = true;
}

AVFrame* OutputVideo::ConvertForEncoder(AVFrame* frame) {
    AVCodecContext* c = video_.get();
    // A frame that already fits is returned itself, not copied, so WriteVideo then changes the
    // caller's pts and picture type. Otherwise the result is converted_, which the next conversion
    // overwrites.
    if (frame->width == c->width && frame->height == c->height && frame->format == c->pix_fmt)
        return frame;
    // sws_getCachedContext takes over the old context: it returns it if the parameters are
    // unchanged, or frees it and makes a new one. Hence release() and not get(). The source frames
    // may therefore change size or format in mid-stream.
    converter_.reset(sws_getCachedContext(converter_.release(), frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), c->width,
                                          c->height, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                          nullptr));
    if (!converter_) throw HostError("cannot convert the frames for the encoder");
    if (!converted_) {
        converted_ = MakeFrame();
        if (!converted_) throw HostError("out of memory");
        converted_->format = c->pix_fmt;
        converted_->width = c->width;
        converted_->height = c->height;
        if (av_frame_get_buffer(converted_.get(), 0) < 0) throw HostError("out of memory");
    }
    // The encoder may still refer to the previous picture in this buffer; writing into it would
    // alter a frame not yet encoded.
    if (av_frame_make_writable(converted_.get()) < 0) throw HostError("out of memory");
    sws_scale(converter_.get(), frame->data, frame->linesize, 0, frame->height, converted_->data,
              converted_->linesize);
    // WriteVideo reads the timestamps from the returned frame, so they have to be carried over.
    av_frame_copy_props(converted_.get(), frame);
    return converted_.get();
}

int64_t OutputVideo::NextVideoPts(int64_t pts) {
    constexpr int64_t kLargestJumpUs = 10 * 1000000;
    constexpr int kStraysBeforeNewTimeline = 5;
    if (lastPts_ == AV_NOPTS_VALUE) {
        // The first frame sets the start of the timeline, with 0 standing in for a missing time.
        lastPts_ = pts == AV_NOPTS_VALUE ? 0 : pts;
        return lastPts_;
    }
    AVRational rate = video_->framerate;
    // One frame in encoder ticks: 25 frames per second at 1/90000 gives 3600. The minimum of 1
    // keeps times rising when a tick is longer than a frame.
    int64_t step = rate.num > 0 && rate.den > 0
                       ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), video_->time_base))
                       : 1;
    int64_t expected = lastPts_ + step;
    // Encoders need strictly rising times. A missing or backward time, or a
    // jump far off the timeline (a damaged file), continues from the frame
    // before; a stream that really jumps forward is followed after a few
    // frames.
    bool keep = pts != AV_NOPTS_VALUE && pts > lastPts_;
    if (keep) {
        int64_t jumpUs = av_rescale_q(pts - expected, video_->time_base, AV_TIME_BASE_Q);
        // Take a time base of 1/25, a last pts of 100 and a stream that goes on at 400. That is
        // 299 ticks, or 11.96 s, past the expected 101, so five frames get 101 to 105; the sixth,
        // at 405, is accepted and ends the run.
        if (jumpUs > kLargestJumpUs && strayVideoRun_ < kStraysBeforeNewTimeline) keep = false;
    }
    // Missing and backward times lengthen the run too, so a far jump right after several of them
    // may be followed at once.
    strayVideoRun_ = keep ? 0 : strayVideoRun_ + 1;
    lastPts_ = keep ? pts : expected;
    return lastPts_;
}

void OutputVideo::WriteVideo(AVFrame* frame) {
    AVFrame* out = ConvertForEncoder(frame);
    int64_t pts =
        out->best_effort_timestamp != AV_NOPTS_VALUE ? out->best_effort_timestamp : out->pts;
    // The "no time" marker is not a number to be scaled. Rescaling comes before NextVideoPts
    // because lastPts_ is in encoder ticks.
    if (pts != AV_NOPTS_VALUE) pts = av_rescale_q(pts, sourceTimeBase_, video_->time_base);
    out->pts = NextVideoPts(pts);
    // A decoded frame still bears the source's picture type, which could force the encoder's
    // choice; NONE leaves the choice to the encoder.
    out->pict_type = AV_PICTURE_TYPE_NONE;
    EncodeVideo(out);
}

void OutputVideo::EncodeVideo(const AVFrame* frame) {
    int rc = avcodec_send_frame(video_.get(), frame);
    // A null frame starts the drain. End of file here means the encoder was already flushed, which
    // is no error.
    if (rc < 0 && rc != AVERROR_EOF) throw HostError("video encoding failed: " + AvError(rc));
    for (;;) {
        rc = avcodec_receive_packet(video_.get(), packet_.get());
        // Encoders hold frames back to reorder them, so one call may yield no packet or several.
        // EAGAIN ends an ordinary call, end of file ends the drain.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) throw HostError("video encoding failed: " + AvError(rc));
        // If the muxer chose 1/12800, a pts of 3 at 1/25 becomes 1536.
        av_packet_rescale_ts(packet_.get(), video_->time_base, videoStream_->time_base);
        packet_->stream_index = videoStream_->index;
        WritePacket(packet_.get());
    }
}

void OutputVideo::WritePacket(AVPacket* packet) {
    // The muxer takes over the packet's data and leaves the packet blank, so packet_ can be used
    // again. It may hold packets back until those of other streams arrive.
    int rc = av_interleaved_write_frame(format_.get(), packet);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
}

void OutputVideo::WriteGeneratedPacket(AVPacket* packet) {
    av_packet_rescale_ts(packet, generatedAudio_->context()->time_base,
                         generatedStream_->time_base);
    packet->stream_index = generatedStream_->index;
    WritePacket(packet);
}

void OutputVideo::WriteInputPacket(AVPacket* packet) {
    auto route = audioRoutes_.find(packet->stream_index);
    // Packets of streams without a route, video among them, are ignored, so a caller may pass on
    // everything it reads.
    if (route == audioRoutes_.end()) return;
    route->second->Write(packet, [this](AVPacket* p) { WritePacket(p); });
}

void OutputVideo::WriteAudioFrame(const AVFrame* frame) {
    if (!generatedAudio_) return;
    // The frame's pts is taken to be in the audio encoder's own time base, so the caller must
    // count in that unit.
    generatedAudio_->Write(frame, generatedAudio_->context()->time_base,
                           [this](AVPacket* p) { WriteGeneratedPacket(p); });
}

int64_t OutputVideo::droppedAudioPackets() const {
    int64_t dropped = 0;
    // Only routed input audio is counted; generated sound is not part of the sum.
    for (const auto& route : audioRoutes_) dropped += route.second->droppedPackets();
    return dropped;
}

void OutputVideo::Finish() {
    if (!started_) throw HostError("internal: output finished before it started");
    // Every encoder has to give up its delayed packets before the trailer, after which no packet
    // can be added.
    EncodeVideo(nullptr);
    auto write = [this](AVPacket* p) { WritePacket(p); };
    for (auto& route : audioRoutes_) route.second->Finish(write);
    if (generatedAudio_) {
        generatedAudio_->Finish([this](AVPacket* p) { WriteGeneratedPacket(p); });
    }
    int rc = av_write_trailer(format_.get());
    if (rc < 0) throw HostError("cannot finish '" + finalPath_ + "': " + AvError(rc));
    if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes the last buffered bytes, so a write error may first appear here.
        rc = avio_closep(&format_->pb);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
}
