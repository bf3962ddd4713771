/*
 * Builds and writes one output media file: video that it encodes itself or receives already
 * encoded, plus audio, subtitles and chapters carried over from an input, or audio encoded from
 * given frames. Streams are added first, then Start writes the header, the Write methods feed the
 * muxer, and Finish drains what is buffered and writes the trailer. A frame to encode passes
 * through ConvertForEncoder, NextVideoPts and EncodeVideo, and packets of all kinds end in
 * WritePacket. What was carried over or left out is noted by name in kept_ and dropped_, and
 * failures are thrown as HostError or UsageError.
 */
#include "host/media/output_video.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cstring>

#include "host/media/frame_converter.h"
#include "host/media/frame_time.h"
#include "host/media/reference_white.h"
#include "host/media/text_track_conversion.h"
#include "host/media/video_encoder_choice.h"
#include "host/run/cancellation.h"
#include "host/run/host_error.h"
#include "host/run/usage_error.h"

namespace {

// Muxers that take a video stream only as a still picture.
bool HoldsNoVideo(const AVOutputFormat* format) {
    // The codec test alone does not settle it: mp3 and image2 do name a default video codec, for
    // cover art and single pictures, so they are matched by name.
    return format->video_codec == AV_CODEC_ID_NONE || !std::strcmp(format->name, "mp3") ||
           !std::strcmp(format->name, "image2");
}

// A named container wins outright: with "matroska" and a path ending in .mp4, the guess is given
// only "matroska" and the extension has no say.
OutputFormatPtr MakeContainer(const std::string& finalPath, const std::string& container) {
    // Asked first, so that a name no muxer takes is the host's message
    // alone, without libavformat's own.
    const AVOutputFormat* muxer =
        av_guess_format(container.empty() ? nullptr : container.c_str(),
                        container.empty() ? finalPath.c_str() : nullptr, nullptr);
    if (!muxer) {
        if (!container.empty()) throw UsageError("unknown output format '" + container + "'");
        throw UsageError("cannot tell the container format from the name '" + finalPath +
                         "': use an extension such as .mp4 or .mkv, or --format NAME");
    }
    AVFormatContext* raw = nullptr;
    // The muxer is already chosen, so the path only fills the context's url here, which the
    // constructor then replaces with the path really written.
    int rc = avformat_alloc_output_context2(&raw, muxer, nullptr, finalPath.c_str());
    if (rc < 0 || !raw)
        throw HostError("cannot set up the " + std::string(muxer->name) + " output");
    // Owned from here on, so the throw below frees the context.
    OutputFormatPtr format(raw);
    if (HoldsNoVideo(raw->oformat))
        throw HostError("cannot write '" + finalPath + "': the " + raw->oformat->name +
                        " format holds no video; use .mp4, .mkv, .mov, .ts or .webm" +
                        (std::strcmp(raw->oformat->name, "image2") ? ""
                                                                   : " (subburn preview writes "
                                                                     "a single picture)"));
    return format;
}

// "audio #1 (aac, eng)", "subtitle #3 (subrip, fre, \"Forced\")".
std::string StreamName(const AVStream* stream) {
    // av_get_media_type_string gives null for a type it does not know, which std::string cannot
    // take; the callers pass audio and subtitle streams only. The number is the stream's index in
    // the input.
    std::string name = std::string(av_get_media_type_string(stream->codecpar->codec_type)) + " #" +
                       std::to_string(stream->index) + " (" +
                       avcodec_get_name(stream->codecpar->codec_id);
    // A missing or empty tag adds nothing, so a stream with neither reads "audio #1 (aac)".
    for (const char* key : {"language", "title"}) {
        const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
        if (!entry || !*entry->value) continue;
        name +=
            std::string(", ") +
            (std::strcmp(key, "title") ? entry->value : "\"" + std::string(entry->value) + "\"");
    }
    return name + ")";
}

// MPEG-TS answers no codec query, and carries DVB's subtitles only.
bool HoldsSubtitles(const AVOutputFormat* format, AVCodecID codec) {
    if (!std::strcmp(format->name, "mpegts"))
        return codec == AV_CODEC_ID_DVB_SUBTITLE || codec == AV_CODEC_ID_DVB_TELETEXT;
    // The query answers 1 for yes, 0 for no and a negative value when the muxer cannot tell.
    // Comparing with 1 counts "cannot tell" as no, whereas AddVideo refuses only a definite 0.
    return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// Why a subtitle stream is left out of the output, or "" when it is kept:
// copied, or converted into `target` when that is not AV_CODEC_ID_NONE.
std::string SubtitlesLeftOutBecause(const AVOutputFormat* format, const AVStream* stream,
                                    bool segment, bool burnt, AVCodecID target) {
    const AVCodecID codec = stream->codecpar->codec_id;
    // The first reason that applies is the one reported, so a burnt track is said to be burnt even
    // in a segment. The caller passes `burnt` as false when the track is to be kept.
    if (burnt) return "it is burnt into the picture (--keep-burnt-track keeps it)";
    if (segment) return "a segment does not carry subtitle tracks";
    if (!HoldsSubtitles(format, codec) && target == AV_CODEC_ID_NONE)
        return std::string("the ") + format->name + " container cannot hold " +
               avcodec_get_name(codec);
    return "";
}

// The muxers that write chapters: Matroska and WebM, the MP4 family, Ogg.
bool HoldsChapters(const AVOutputFormat* format) {
    const std::string name = format->name;
    return name == "matroska" || name == "webm" || name == "mp4" || name == "mov" ||
           name == "ipod" || name == "3gp" || name == "ismv" || name == "ogg";
}

// A copy of `chapter` at the end of the output's chapters.
bool AddChapter(AVFormatContext* output, const AVChapter& chapter) {
    // The format context frees its chapters itself, so the copy and the array must come from
    // libavutil's allocators.
    auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!copy) return false;
    copy->id = chapter.id;
    copy->time_base = chapter.time_base;
    copy->start = chapter.start;
    copy->end = chapter.end;
    auto** grown = static_cast<AVChapter**>(
        av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter*)));
    // A successful realloc may have moved the array, so the new pointer is stored at once, even if
    // the metadata copy then fails. The count rises only after both have succeeded, so a failure
    // leaves the list as it was.
    if (grown) output->chapters = grown;
    if (!grown || av_dict_copy(&copy->metadata, chapter.metadata, 0) < 0) {
        av_dict_free(&copy->metadata);
        av_free(copy);
        return false;
    }
    output->chapters[output->nb_chapters++] = copy;
    return true;
}

// The encoder's complaint is not shown when another attempt follows.
int OpenQuietly(AVCodecContext* context, const AVCodec* codec, bool quietly) {
    // The log level is global to the process, so it is put back right after the call, whether or
    // not the encoder opened.
    int level = av_log_get_level();
    if (quietly) av_log_set_level(AV_LOG_FATAL);
    int rc = avcodec_open2(context, codec, nullptr);
    av_log_set_level(level);
    return rc;
}
}  // namespace

// `finalPath` chooses the container and names the file in messages; `writePath` is where the bytes
// go.
OutputVideo::OutputVideo(const std::string& finalPath, const std::string& writePath,
                         const std::string& container)
    : finalPath_(finalPath),
      writePath_(writePath),
      format_(MakeContainer(finalPath, container)),
      packet_(MakePacket()) {
    if (!packet_) throw HostError("out of memory");
    // Muxers that reopen their file (mp4's faststart) must find the bytes
    // where they are written.
    AVFormatContext* raw = format_.get();
    // The context frees its url with av_free, hence av_freep and av_strdup rather than a pointer
    // into the string.
    av_freep(&raw->url);
    raw->url = av_strdup(writePath.c_str());
    if (!raw->url) throw HostError("out of memory");
}

// Must run before Start, because the header describes the streams present at that moment. The
// notes returned are those of the encoder's configuration.
std::vector<std::string> OutputVideo::AddVideo(const VideoFormat& source,
                                               const EncoderSettings& settings) {
    std::vector<std::string> notes;
    const AVCodec* codec = ChooseVideoEncoder(format_->oformat, source, settings, &hdrEncoderNote_);
    // Only a definite 0 is refused: a muxer that cannot answer, such as MPEG-TS, gets the benefit
    // of the doubt.
    if (avformat_query_codec(format_->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
        throw HostError("cannot write '" + finalPath_ + "': the " + format_->oformat->name +
                        " format cannot hold " + avcodec_get_name(codec->id) +
                        " video (the encoder " + codec->name + ")");
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_) throw HostError("out of memory");
    ConfigureVideoEncoder(codec, source, settings, &notes);
    bool frameRateKnown = source.frameRate.num > 0 && source.frameRate.den > 0;
    // A second attempt makes sense only if it would use another time base. At 25 frames a second,
    // a source base of 1/90000 differs from 1/25 and allows one; a source base of 1/25 does not.
    bool canRetry = frameRateKnown && av_cmp_q(source.timeBase, av_inv_q(source.frameRate)) != 0;
    int rc = OpenQuietly(video_.get(), codec, canRetry);
    if (rc < 0 && canRetry) {
        // Some encoders (MPEG-2, MPEG-4) take only a time base of one tick
        // per frame; the frames' times are rescaled to it.
        video_.reset(avcodec_alloc_context3(codec));
        if (!video_) throw HostError("out of memory");
        // The same settings give the same notes again, so those of the second pass go into a list
        // that is dropped; otherwise the caller would see them twice.
        std::vector<std::string> again;
        ConfigureVideoEncoder(codec, source, settings, &again);
        // sourceTimeBase_ remains the source's, and WriteVideo rescales between the two: at 25
        // frames a second, 7200 ticks of 1/90000 become 2 ticks of 1/25.
        video_->time_base = av_inv_q(source.frameRate);
        rc = avcodec_open2(video_.get(), codec, nullptr);
    }
    if (rc < 0)
        throw HostError("cannot open the video encoder " + std::string(codec->name) + ": " +
                        AvError(rc));
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_ || avcodec_parameters_from_context(videoStream_->codecpar, video_.get()) < 0)
        throw HostError("out of memory");
    // This is a request to the muxer, which may choose another time base when the header is
    // written. That is why EncodeVideo rescales each packet to the stream's time base instead of
    // assuming the encoder's.
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
    if (IsHdrTransfer(video_->color_trc)) AddHdrLevels(videoStream_, source);
    return notes;
}

// The alternative to AddVideo for packets already encoded: video_ stays null, so Finish has no
// encoder to drain, and the packets come through WriteReadyVideo with times in `timeBase`.
void OutputVideo::AddReadyVideo(const AVCodecParameters* parameters, AVRational timeBase) {
    videoStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!videoStream_ || avcodec_parameters_copy(videoStream_->codecpar, parameters) < 0)
        throw HostError("out of memory");
    sourceTimeBase_ = timeBase;
    videoStream_->time_base = timeBase;
    videoStream_->sample_aspect_ratio = parameters->sample_aspect_ratio;
}

void OutputVideo::ConfigureVideoEncoder(const AVCodec* codec, const VideoFormat& source,
                                        const EncoderSettings& settings,
                                        std::vector<std::string>* notes) {
    ConfigureEncoder(video_.get(), codec, source, settings,
                     format_->oformat->flags & AVFMT_GLOBALHEADER, notes);
    // The source's size is kept because the encoder's may be smaller; ConvertForEncoder compares
    // frames with it to choose between cropping and scaling.
    sourceWidth_ = source.width;
    sourceHeight_ = source.height;
    sourceTimeBase_ = source.timeBase;
}

// Needs AddVideo first, as it reads the encoder's context. The size stays the source's, even where
// the encoder's differs.
VideoFormat OutputVideo::EncodedFormat(const VideoFormat& source) const {
    VideoFormat encoded = source;
    encoded.pixelFormat = video_->pix_fmt;
    encoded.colorSpace = video_->colorspace;
    encoded.colorRange = video_->color_range;
    return encoded;
}

// Call it after the video stream is added, else only the container's tags are copied, and before
// Start, which writes them. Setting a tag to null removes it.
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
        (route ? kept_ : dropped_).push_back(StreamName(stream));
        // Keyed by the stream's index in the input, which is what WriteInputPacket finds in a
        // packet. A stream without a route has no entry, so its packets are passed over there.
        if (route) audioRoutes_[static_cast<int>(i)] = std::move(route);
    }
    return notes;
}

std::vector<std::string> OutputVideo::AddSubtitlesFrom(const AVFormatContext* input, bool segment,
                                                       const BurntTrack& burnt) {
    std::vector<std::string> notes;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        const std::string name = StreamName(stream);
        const bool isBurnt = static_cast<int>(i) == burnt.streamIndex;
        const bool holds = HoldsSubtitles(format_->oformat, stream->codecpar->codec_id);
        // No target means there is nothing to convert: the stream is copied as it is, or it is
        // left out for the reason worked out next.
        const AVCodecID target = segment || holds
                                     ? AV_CODEC_ID_NONE
                                     : TextTrackConversion::TargetFor(format_->oformat, stream);
        std::string why = SubtitlesLeftOutBecause(format_->oformat, stream, segment,
                                                  isBurnt && !burnt.keep, target);
        std::unique_ptr<TextTrackConversion> conversion;
        // Create receives `why` too, so a reason it gives sends the stream down the same path as
        // the ones left out above.
        if (why.empty() && target != AV_CODEC_ID_NONE)
            conversion = TextTrackConversion::Create(stream, target, &why);
        if (!why.empty()) {
            dropped_.push_back(name);
            // Leaving the burnt track out is what was asked for: no warning.
            const std::string said = name + " is left out: " + why;
            if (isBurnt && !burnt.keep)
                burntTrackNote_ = said;
            else
                notes.push_back(said);
            continue;
        }
        AVStream* copy = avformat_new_stream(format_.get(), nullptr);
        if (!copy) throw HostError("out of memory");
        if (conversion) {
            conversion->WriteInto(copy);
            notes.push_back(name + " is kept as " + avcodec_get_name(target) + ", the text the " +
                            format_->oformat->name + " container holds");
        } else if (avcodec_parameters_copy(copy->codecpar, stream->codecpar) < 0) {
            throw HostError("out of memory");
        } else {
            // The tag belongs to the input's container; 0 lets the muxer pick its own for this
            // codec.
            copy->codecpar->codec_tag = 0;
            copy->time_base = stream->time_base;
        }
        copy->disposition = stream->disposition;
        // A burnt track kept as a soft one would show the text twice where
        // a player picks the default track.
        if (isBurnt) copy->disposition &= ~AV_DISPOSITION_DEFAULT;
        av_dict_copy(&copy->metadata, stream->metadata, 0);
        // The copied tag would state the length of the input's track, not of the one written here.
        av_dict_set(&copy->metadata, "DURATION", nullptr, 0);
        // The input's time base is stored because a copied packet still carries its times in it;
        // the output's is read through the stream when writing, since Start may change it.
        subtitleStreams_[static_cast<int>(i)] = {stream->time_base, copy, std::move(conversion)};
        kept_.push_back(name);
    }
    return notes;
}

std::vector<std::string> OutputVideo::CopyChaptersFrom(const AVFormatContext* input, bool segment) {
    if (input->nb_chapters == 0) return {};
    const std::string name =
        std::to_string(input->nb_chapters) + (input->nb_chapters == 1 ? " chapter" : " chapters");
    // An empty reason means the chapters are copied.
    const std::string why =
        segment ? "a segment does not carry chapters"
        : !HoldsChapters(format_->oformat)
            ? std::string("the ") + format_->oformat->name + " container cannot hold chapters"
            : "";
    if (!why.empty()) {
        dropped_.push_back(name);
        return {name + " left out: " + why};
    }
    // Times are copied without any shift, so they fit an output that runs on the input's own
    // timeline.
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* from = input->chapters[i];
        if (!AddChapter(format_.get(), *from)) throw HostError("out of memory");
    }
    kept_.push_back(name);
    return {};
}

// Where the container has no default audio codec, nothing is added and WriteAudioFrame ignores its
// frames, so the caller need not ask beforehand.
void OutputVideo::AddGeneratedAudio(int sampleRate, const AVChannelLayout& layout) {
    AVCodecID codec = AudioRoute::DefaultCodec(format_->oformat);
    if (codec == AV_CODEC_ID_NONE) return;
    // Such containers store the codec's setup data once in the header, so the encoder must be told
    // before it opens.
    bool globalHeader = format_->oformat->flags & AVFMT_GLOBALHEADER;
    generatedAudio_ = std::make_unique<AudioEncoder>(codec, sampleRate, layout, globalHeader);
    generatedStream_ = avformat_new_stream(format_.get(), nullptr);
    if (!generatedStream_ ||
        avcodec_parameters_from_context(generatedStream_->codecpar, generatedAudio_->context()) < 0)
        throw HostError("out of memory");
    generatedStream_->time_base = generatedAudio_->context()->time_base;
}

// All streams must have been added by now. Writing the header can also change their time bases, so
// packets can be rescaled correctly only after it.
void OutputVideo::Start() {
    AVFormatContext* f = format_.get();
    // A muxer with AVFMT_NOFILE does its own output, and pb stays null for it.
    if (!(f->oformat->flags & AVFMT_NOFILE)) {
        // The callback lets a cancelled run break out of a write that blocks, as on a pipe nobody
        // reads.
        AVIOInterruptCB interrupt{CancelInterruptCallback, nullptr};
        // The standard output as TemporaryOutput names it, else the local
        // file of that name: a pipe called "http:x.ts" is not a URL.
        const std::string url = writePath_ == "pipe:1" ? writePath_ : "file:" + writePath_;
        int rc = avio_open2(&f->pb, url.c_str(), AVIO_FLAG_WRITE, &interrupt, nullptr);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
    AVDictionary* options = nullptr;
    // MP4 moves its index to the front for players that stream it; into a
    // pipe, which cannot go back, it writes fragments instead, its index
    // held back until the first packets (AC-3 needs one for its header).
    if (!std::string(f->oformat->name).compare(0, 3, "mov") ||
        std::string(f->oformat->name).find("mp4") != std::string::npos) {
        // Known only once the output is open, so the options are chosen after avio_open2.
        bool seekable = f->pb && (f->pb->seekable & AVIO_SEEKABLE_NORMAL);
        av_dict_set(
            &options, "movflags",
            seekable ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
    }
    int rc = avformat_write_header(f, &options);
    // The muxer leaves the options it did not use in the dictionary, so it is freed in either
    // case, before the throw.
    av_dict_free(&options);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    // Set only once the header is written: Finish relies on it, as av_write_trailer needs a header
    // before it.
    started_ = true;
}

// Returns the frame itself when size and pixel format already match, else converted_, which the
// next conversion overwrites. A caller that needs the picture for longer must copy it, as
// WriteVideo does with CopyOf.
AVFrame* OutputVideo::ConvertForEncoder(AVFrame* frame) {
    AVCodecContext* c = video_.get();
    if (frame->width == c->width && frame->height == c->height && frame->format == c->pix_fmt)
        return frame;
    if (!converted_) {
        converted_ = MakeFrame();
        if (!converted_) throw HostError("out of memory");
        converted_->format = c->pix_fmt;
        converted_->width = c->width;
        converted_->height = c->height;
        if (av_frame_get_buffer(converted_.get(), 0) < 0) throw HostError("out of memory");
    }
    // The encoder may still hold a reference to the previous picture; this gives the frame new
    // buffers in that case instead of painting over one still being encoded.
    if (av_frame_make_writable(converted_.get()) < 0) throw HostError("out of memory");
    // Set before Convert, which is handed this frame as its target, and again afterwards, because
    // av_frame_copy_props puts the source frame's values over them.
    converted_->colorspace = c->colorspace;
    converted_->color_range = c->color_range;
    // Frames of the source's size lose the cropped edge; others are scaled.
    bool sourceSize = frame->width == sourceWidth_ && frame->height == sourceHeight_;
    // With a source of 1921x1081 and an encoder of 1920x1080, a 1921x1081 frame is read only up to
    // 1920x1080, losing one column and one row unscaled, while a 1280x720 frame is read whole and
    // scaled up.
    converter_.Convert(frame, sourceSize ? c->width : frame->width,
                       sourceSize ? c->height : frame->height, converted_.get());
    av_frame_copy_props(converted_.get(), frame);
    converted_->colorspace = c->colorspace;
    converted_->color_range = c->color_range;
    converted_->sample_aspect_ratio = c->sample_aspect_ratio;
    return converted_.get();
}

// Copies the pixels, not just a reference, because the held frame outlives the call it came in and
// the caller may refill its own by then. Format and size must be set before av_frame_get_buffer,
// which sizes the buffers from them.
FramePtr OutputVideo::CopyOf(const AVFrame* frame) {
    FramePtr copy = MakeFrame();
    if (!copy) throw HostError("out of memory");
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    if (av_frame_get_buffer(copy.get(), 0) < 0 || av_frame_copy(copy.get(), frame) < 0 ||
        av_frame_copy_props(copy.get(), frame) < 0)
        throw HostError("out of memory");
    return copy;
}

// Takes and returns times in the encoder's time base and records the result in lastPts_, so it
// must be called exactly once for each frame encoded, in order.
int64_t OutputVideo::NextVideoPts(int64_t pts) {
    constexpr int64_t kLargestJumpUs = 10 * 1000000;
    constexpr int kStraysBeforeNewTimeline = 5;
    // The first frame keeps its own time, even if it is not 0, so the video stays aligned with the
    // other streams.
    if (lastPts_ == AV_NOPTS_VALUE) {
        lastPts_ = pts == AV_NOPTS_VALUE ? 0 : pts;
        return lastPts_;
    }
    AVRational rate = video_->framerate;
    // One frame's length in ticks: 3600 at 25 frames a second in 1/90000, 1 in 1/25. The minimum
    // of 1 keeps times rising where a frame is shorter than a tick.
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
        // Measured from the expected time, so an ordinary step counts as no jump. At 25 frames a
        // second in 1/25, after 100, a time of 1000 lies 899 ticks or 35.96 s past 101. Five such
        // frames are timed 101 to 105, and the sixth keeps its own time.
        int64_t jumpUs = av_rescale_q(pts - expected, video_->time_base, AV_TIME_BASE_Q);
        if (jumpUs > kLargestJumpUs && strayVideoRun_ < kStraysBeforeNewTimeline) keep = false;
    }
    // Missing and backward times count towards the run as well; one kept time ends it.
    strayVideoRun_ = keep ? 0 : strayVideoRun_ + 1;
    lastPts_ = keep ? pts : expected;
    return lastPts_;
}

void OutputVideo::WriteVideo(AVFrame* frame) {
    AVFrame* out = ConvertForEncoder(frame);
    int64_t pts = SourceTime(*out);
    if (pts != AV_NOPTS_VALUE) pts = av_rescale_q(pts, sourceTimeBase_, video_->time_base);
    // A frame timed at or before the last one is held back until the next
    // tells what it is. After damage (a lost keyframe) the decoder gives
    // such frames between ones that go on from the last: the held frame is
    // left out, and the frames after it keep their own times, where timing
    // it anew would push every later frame a step late. Two in a row are a
    // clock that went back, followed from the frame before as ever.
    const bool backward = pts != AV_NOPTS_VALUE && lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_;
    if (backward && !heldFrame_) {
        heldFrame_ = CopyOf(out);
        // Already in the encoder's time base, so only NextVideoPts is still to be applied when the
        // frame is released.
        heldFrame_->pts = pts;
        return;
    }
    // The held frame is taken out in either case. In ticks of one frame, after 100: 98 then 101
    // drops the 98 and encodes 101 at its own time; 98 then 99 encodes them at 101 and 102. A
    // frame without a time does not count as backward, so it drops the held one too.
    if (FramePtr held = std::move(heldFrame_); held && backward) {
        held->pts = NextVideoPts(held->pts);
        // The type left by the decoder would be taken as a request for the same kind of picture;
        // NONE leaves the choice to the encoder.
        held->pict_type = AV_PICTURE_TYPE_NONE;
        EncodeVideo(held.get());
    }
    // `out` may be the caller's own frame, whose time and picture type are then changed here.
    out->pts = NextVideoPts(pts);
    out->pict_type = AV_PICTURE_TYPE_NONE;
    EncodeVideo(out);
}

// Needs AddReadyVideo and Start before it; the packet is changed in place and handed to the muxer.
void OutputVideo::WriteReadyVideo(AVPacket* packet) {
    av_packet_rescale_ts(packet, sourceTimeBase_, videoStream_->time_base);
    packet->stream_index = videoStream_->index;
    WritePacket(packet);
}

// One frame may yield no packet or several; null starts the final drain. Emptying the encoder
// after each frame means it has no full output queue to refuse the next one for.
void OutputVideo::EncodeVideo(const AVFrame* frame) {
    int rc = avcodec_send_frame(video_.get(), frame);
    if (rc < 0 && rc != AVERROR_EOF) throw HostError("video encoding failed: " + AvError(rc));
    for (;;) {
        rc = avcodec_receive_packet(video_.get(), packet_.get());
        // EAGAIN means the encoder wants another frame, EOF that it is fully drained.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        if (rc < 0) throw HostError("video encoding failed: " + AvError(rc));
        av_packet_rescale_ts(packet_.get(), video_->time_base, videoStream_->time_base);
        packet_->stream_index = videoStream_->index;
        WritePacket(packet_.get());
    }
}

void OutputVideo::WritePacket(AVPacket* packet) {
    // The muxer takes over the packet's data and leaves it blank, which is why packet_ can be
    // reused for the next one. It may hold packets back to order them across streams, so an error
    // can concern an earlier packet.
    int rc = av_interleaved_write_frame(format_.get(), packet);
    if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
}

void OutputVideo::WriteGeneratedPacket(AVPacket* packet) {
    av_packet_rescale_ts(packet, generatedAudio_->context()->time_base,
                         generatedStream_->time_base);
    packet->stream_index = generatedStream_->index;
    WritePacket(packet);
}

// Expects the packet as read from the input, with that input's stream index and times. Packets of
// streams with neither a subtitle entry nor an audio route, video included, are ignored.
void OutputVideo::WriteInputPacket(AVPacket* packet) {
    if (auto subtitle = subtitleStreams_.find(packet->stream_index);
        subtitle != subtitleStreams_.end()) {
        const CopiedStream& copy = subtitle->second;
        // The conversion gets the packet untouched, before any rescaling, and hands back what is
        // to be written.
        if (copy.conversion) {
            copy.conversion->Write(packet, [this](AVPacket* p) { WritePacket(p); });
            return;
        }
        av_packet_rescale_ts(packet, copy.inputTimeBase, copy.output->time_base);
        packet->stream_index = copy.output->index;
        // The byte position refers to the input file and means nothing in the output.
        packet->pos = -1;
        WritePacket(packet);
        return;
    }
    auto route = audioRoutes_.find(packet->stream_index);
    if (route == audioRoutes_.end()) return;
    route->second->Write(packet, [this](AVPacket* p) { WritePacket(p); });
}

void OutputVideo::WriteAudioFrame(const AVFrame* frame) {
    if (!generatedAudio_) return;
    // The frame's times must already be in the audio encoder's time base, which is what is
    // declared here.
    generatedAudio_->Write(frame, generatedAudio_->context()->time_base,
                           [this](AVPacket* p) { WriteGeneratedPacket(p); });
}

int64_t OutputVideo::droppedAudioPackets() const {
    int64_t dropped = 0;
    for (const auto& route : audioRoutes_) dropped += route.second->droppedPackets();
    return dropped;
}

// Empty when the video came ready-made or none was added.
std::string OutputVideo::videoEncoderName() const { return video_ ? video_->codec->name : ""; }

void OutputVideo::Finish() {
    if (!started_) throw HostError("internal: output finished before it started");
    // A frame still held back is the last of the stream: it is kept, timed
    // on from the one before.
    if (FramePtr held = std::move(heldFrame_)) {
        held->pts = NextVideoPts(held->pts);
        held->pict_type = AV_PICTURE_TYPE_NONE;
        EncodeVideo(held.get());
    }
    // The encoder accepts no frame after this null, so the held one has to go in first.
    if (video_) EncodeVideo(nullptr);
    auto write = [this](AVPacket* p) { WritePacket(p); };
    // Audio still buffered must reach the muxer before the trailer, after which no packet can be
    // written.
    for (auto& route : audioRoutes_) route.second->Finish(write);
    if (generatedAudio_) {
        generatedAudio_->Finish([this](AVPacket* p) { WriteGeneratedPacket(p); });
    }
    int rc = av_write_trailer(format_.get());
    if (rc < 0) throw HostError("cannot finish '" + finalPath_ + "': " + AvError(rc));
    if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes the last buffered bytes, so a failure such as a full disk may show only
        // here and has to be checked.
        rc = avio_closep(&format_->pb);
        if (rc < 0) throw HostError("cannot write '" + finalPath_ + "': " + AvError(rc));
    }
}
