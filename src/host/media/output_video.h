#pragma once
// Writes the output file: one encoded video stream and the audio streams,
// muxed into the container the file name (or --format) asks for.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/media/audio_encoder.h"
#include "host/media/audio_route.h"
#include "host/media/burnt_track.h"
#include "host/media/encoder_settings.h"
#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_converter.h"
#include "host/media/text_track_conversion.h"
#include "host/media/video_format.h"

class OutputVideo {
  public:
    // `finalPath` chooses the container (unless settings name one); the bytes
    // go to `writePath`. HostError when no container fits or it holds no
    // video (.mp3, .wav, a picture).
    OutputVideo(const std::string& finalPath, const std::string& writePath,
                const std::string& container);

    // The video stream, encoded as `settings` say from frames like `source`
    // (frames of another size or format are converted). The encoder follows
    // the container when `settings` name none; delivery codecs get 8-bit
    // 4:2:0 unless a pixel format is named, and sizes that format cannot
    // hold are cropped to whole chroma samples. Returns a note for each such
    // change.
    std::vector<std::string> AddVideo(const VideoFormat& source, const EncoderSettings& settings);
    // A video stream whose packets come ready-made (copied or spliced by
    // the caller): `parameters` describe it; its packets' times are in
    // `timeBase`.
    void AddReadyVideo(const AVCodecParameters* parameters, AVRational timeBase);
    // Whether the container keeps parameter sets out of the packets (MP4,
    // Matroska) rather than in them (MPEG-TS).
    bool globalHeader() const { return format_->oformat->flags & AVFMT_GLOBALHEADER; }
    const char* containerName() const { return format_->oformat->name; }
    // `source` as the encoder takes it: its pixel format and colour tags.
    VideoFormat EncodedFormat(const VideoFormat& source) const;
    // The container's tags and the video stream's (title, language...).
    void CopyMetadataFrom(const AVFormatContext* input, const AVStream* video);
    // Every audio stream of `input`; returns a note for each stream that is
    // re-encoded or dropped.
    std::vector<std::string> AddAudioFrom(const AVFormatContext* input);
    // The soft subtitle streams of `input` that the container holds, copied
    // packet by packet, text ones it holds only in its own text codec
    // converted (mov_text in MP4); not into a segment, whose times they
    // would not follow, and not the track `burnt` names unless it is kept.
    // Returns a note naming each one left out or converted.
    std::vector<std::string> AddSubtitlesFrom(const AVFormatContext* input, bool segment,
                                              const BurntTrack& burnt = {});
    // The chapters of `input`, where the container holds chapters and the
    // output keeps the input's times (not a segment); returns a note when
    // they are left out.
    std::vector<std::string> CopyChaptersFrom(const AVFormatContext* input, bool segment);
    // The streams and chapters of the input written so far and those left
    // out, named as "audio #1 (aac, eng)", for the report.
    const std::vector<std::string>& keptStreams() const { return kept_; }
    const std::vector<std::string>& droppedStreams() const { return dropped_; }
    // An audio stream fed with WriteAudioFrame, in the container's codec.
    void AddGeneratedAudio(int sampleRate, const AVChannelLayout& layout);
    // Opens the file and writes the header.
    void Start();

    // A frame with pts in the source's time base.
    void WriteVideo(AVFrame* frame);
    // A packet of the stream AddReadyVideo made.
    void WriteReadyVideo(AVPacket* packet);
    // A packet of the input; audio of a routed stream is written, anything
    // else ignored.
    void WriteInputPacket(AVPacket* packet);
    // A frame of generated audio, pts in 1/sample rate.
    void WriteAudioFrame(const AVFrame* frame);
    // Drains the encoders, writes the trailer and closes the file.
    void Finish();

    // Audio packets left out because their times were damaged.
    int64_t droppedAudioPackets() const;
    // The name of the video encoder AddVideo chose.
    std::string videoEncoderName() const;
    // What AddVideo chose by default for HDR video, for the user's
    // information (nothing is lost by it); empty for other video.
    const std::string& hdrEncoderNote() const { return hdrEncoderNote_; }
    // That AddSubtitlesFrom left out the burnt track, for the user's
    // information; empty when it did not.
    const std::string& burntTrackNote() const { return burntTrackNote_; }

  private:
    void ConfigureVideoEncoder(const AVCodec* codec, const VideoFormat& source,
                               const EncoderSettings& settings, std::vector<std::string>* notes);
    AVFrame* ConvertForEncoder(AVFrame* frame);
    int64_t NextVideoPts(int64_t pts);
    static FramePtr CopyOf(const AVFrame* frame);
    void EncodeVideo(const AVFrame* frame);
    void WritePacket(AVPacket* packet);
    void WriteGeneratedPacket(AVPacket* packet);

    std::string finalPath_;
    std::string writePath_;
    std::string hdrEncoderNote_;
    std::string burntTrackNote_;
    OutputFormatPtr format_;
    CodecContextPtr video_;
    AVStream* videoStream_ = nullptr;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    AVRational sourceTimeBase_{1, 25};
    int64_t lastPts_ = AV_NOPTS_VALUE;
    int strayVideoRun_ = 0;
    FramePtr heldFrame_;  // a frame timed before the last, until the next tells what it is
    FrameConverter converter_;
    FramePtr converted_;
    PacketPtr packet_;
    std::map<int, std::unique_ptr<AudioRoute>> audioRoutes_;
    struct CopiedStream {
        AVRational inputTimeBase;
        AVStream* output;
        std::unique_ptr<TextTrackConversion> conversion;  // null: copied as it is
    };
    std::map<int, CopiedStream> subtitleStreams_;  // by the input's stream index
    std::vector<std::string> kept_;
    std::vector<std::string> dropped_;
    std::unique_ptr<AudioEncoder> generatedAudio_;
    AVStream* generatedStream_ = nullptr;
    bool started_ = false;
};
