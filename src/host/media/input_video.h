#pragma once
// Opens a media file with libavformat and decodes its first video stream,
// with the decoder's own threads, into frames in their decoded pixel format.
// The caller reads packets (to route the other streams itself) and hands the
// video ones to the decoder.

#include <cstdint>
#include <deque>
#include <string>

#include "demux/media_open.h"
#include "host/media/ffmpeg_handles.h"
#include "host/media/frame_rotator.h"
#include "host/media/video_format.h"

class InputVideo {
  public:
    // Opens `path` ("-": the standard input; a URL only where `opening`
    // allows the network); HostError naming the file when it cannot be read
    // or holds no decodable video stream.
    explicit InputVideo(const std::string& path, const MediaOpening& opening = {});

    const std::string& path() const { return path_; }
    const MediaOpening& opening() const { return opening_; }
    AVFormatContext* format() const { return format_.get(); }
    AVStream* videoStream() const { return format_->streams[videoIndex_]; }
    int videoIndex() const { return videoIndex_; }
    // Size, pixel format, timing and colour of the frames as Upright gives
    // them.
    VideoFormat videoFormat() const;
    // Start of the input in microseconds (0 when the container gives none).
    int64_t startTimeUs() const { return startTimeUs_; }
    // Length in microseconds, 0 when unknown.
    int64_t durationUs() const;
    // Frames the video stream is expected to hold, 0 when unknown.
    int64_t expectedFrames() const;
    // Whether the frames decoded so far (counted by the caller) fall short
    // of what the container announces, by frame count and by more than a
    // second of time, or whether one of the last frames decoded came out
    // damaged: the signs of a truncated or damaged file.
    bool EndedEarly(int64_t framesDecoded) const;

    // The next packet of any stream; false at the end of the input.
    bool ReadPacket(AVPacket* packet);
    // Feeds a packet of the video stream; null starts draining the decoder.
    void SendToDecoder(const AVPacket* packet);
    // The next decoded frame; false when the decoder wants more input or is
    // drained.
    bool ReceiveFrame(AVFrame* frame);
    // A decoded frame turned the way a player shows it (the frame itself
    // when the stream is not rotated); valid until the next call.
    AVFrame* Upright(AVFrame* frame) { return rotator_.Apply(frame); }
    // Presentation time of a decoded frame in microseconds from the start
    // of the input, as a player shows it.
    int64_t FrameTimeUs(const AVFrame* frame) const;
    // Makes the decoder refuse (and count as damaged) a packet with any
    // fault it finds, where it would conceal minor ones; before decoding.
    void DecodeStrictly();
    // Makes a drained decoder take packets again, as after a seek.
    void RestartDecoder() { avcodec_flush_buffers(decoder_.get()); }
    // Whether SeekBefore can work (false for pipes).
    bool seekable() const;
    // Positions before `timeUs` (from the start of the input) and resets the
    // decoder, which then starts at the next keyframe.
    void SeekBefore(int64_t timeUs);
    // Packets the decoder refused as damaged.
    int64_t damagedPackets() const { return damagedPackets_; }
    // Frames the decoder gave with errors it concealed, and the time of the
    // first of them (about, when only the decoder's log tells of it).
    int64_t damagedFrames() const { return damagedFrames_; }
    int64_t firstDamagedUs() const { return firstDamagedUs_; }

  private:
    void OpenDecoder(int errorRecognition);
    void NoteDamage(const AVFrame* frame);
    static bool HasContainerHdrLevels(const AVStream* stream);
    void ReadLevelsOfFirstFrame();
    // The video stream's own length where the container states it, else
    // the container's.
    int64_t VideoDurationUs() const;

    std::string path_;
    MediaOpening opening_;
    InputFormatPtr format_;
    CodecContextPtr decoder_;
    int videoIndex_ = -1;
    FrameRotator rotator_{0};
    int64_t startTimeUs_ = 0;
    int64_t damagedPackets_ = 0;
    // Packets read before the burn asked for them, in file order.
    std::deque<PacketPtr> readAhead_;
    // The HDR levels the first frame carries (only those fields).
    VideoFormat firstFrameLevels_;
    int packetsToKeyframe_ = -1;  // after a seek: packets skipped waiting for a keyframe
    bool IsTransportStream() const;
    bool CutInsideATransportPacket() const;

    int64_t lastFrameTimeUs_ = 0;        // of the latest frame ReceiveFrame gave
    int64_t latestFrameUs_ = INT64_MIN;  // the greatest time of any frame it gave
    int64_t lastDamagedUs_ = INT64_MIN;  // the same of the frames decoded with errors
    int64_t firstDamagedUs_ = INT64_MIN;
    int64_t damagedFrames_ = 0;
    int64_t latestSentUs_ = INT64_MIN;  // the greatest time of the packets sent to the decoder
    // The decoders' errors logged so far that are accounted for: each one
    // after them marks a frame as damaged.
    uint64_t knownDecoderErrors_ = 0;
    // Frames still to come after a seek, whose errors (references from
    // before the seek) are no damage of the file.
    bool afterSeek_ = false;
};
