#include "host/burn_pipeline.h"

#include <chrono>
#include <functional>

#include "host/cancellation.h"
#include "host/frame_fitter.h"
#include "host/host_error.h"
#include "host/output_video.h"
#include "host/progress_line.h"
#include "host/temporary_output.h"

namespace {
class FrameLoop {
  public:
    FrameLoop(InputVideo& input, FrameFitter& fitter, PluginChain& chain, OutputVideo& output,
              ProgressLine& progress)
        : input_(input),
          fitter_(fitter),
          chain_(chain),
          output_(output),
          progress_(progress),
          frame_(MakeFrame()) {
        if (!frame_) throw HostError("out of memory");
    }

    // Frames taken from the decoder since the last call, each burnt and encoded.
    void Drain() {
        while (input_.ReceiveFrame(frame_.get())) {
            int64_t timeUs = input_.FrameTimeUs(frame_.get());
            AVFrame* upright = fitter_.Fit(input_.Upright(frame_.get()), timeUs);
            chain_.Process(upright, timeUs);
            output_.WriteVideo(upright);
            av_frame_unref(frame_.get());
            ++frames_;
            progress_.Update(frames_, timeUs, input_.durationUs());
            ThrowIfCancelled();
        }
    }
    int64_t frames() const { return frames_; }

  private:
    InputVideo& input_;
    FrameFitter& fitter_;
    PluginChain& chain_;
    OutputVideo& output_;
    ProgressLine& progress_;
    FramePtr frame_;
    int64_t frames_ = 0;
};
}  // namespace

BurnResult BurnVideo(InputVideo& input, PluginChain& chain, const BurnSettings& settings,
                     const std::function<void(const std::string&)>& note) {
    auto started = std::chrono::steady_clock::now();
    TemporaryOutput target(settings.output, settings.protectedFiles);
    OutputVideo output(settings.output, target.writePath(), settings.encoder.container);
    BurnResult result;
    result.notes = output.AddVideo(input.videoFormat(), settings.encoder);
    output.CopyMetadataFrom(input.format(), input.videoStream());
    if (settings.keepAudio) {
        std::vector<std::string> audio = output.AddAudioFrom(input.format());
        result.notes.insert(result.notes.end(), audio.begin(), audio.end());
    }
    for (const std::string& text : result.notes) note(text);
    output.Start();

    ProgressLine progress(settings.showProgress);
    // The plug-in draws on YUV 4:2:0 and converts other frames there and
    // back; frames the encoder takes as YUV 4:2:0 are converted once, before
    // it, instead.
    VideoFormat frames = input.videoFormat();
    if (output.EncodedFormat(frames).pixelFormat == AV_PIX_FMT_YUV420P)
        frames = output.EncodedFormat(frames);
    FrameFitter fitter(frames, [&](const std::string& text) {
        progress.Finish();
        result.notes.push_back(text);
        note(text);
    });
    FrameLoop loop(input, fitter, chain, output, progress);
    PacketPtr packet = MakePacket();
    if (!packet) throw HostError("out of memory");
    while (input.ReadPacket(packet.get())) {
        ThrowIfCancelled();
        if (packet->stream_index == input.videoIndex()) {
            input.SendToDecoder(packet.get());
            loop.Drain();
        } else {
            output.WriteInputPacket(packet.get());
        }
        av_packet_unref(packet.get());
    }
    ThrowIfCancelled();
    input.SendToDecoder(nullptr);
    loop.Drain();
    progress.Finish();
    if (loop.frames() == 0)
        throw HostError("no video frame of '" + input.path() + "' could be decoded");
    output.Finish();
    ThrowIfCancelled();  // a signal while the encoders drained
    target.Commit();
    if (int64_t dropped = output.droppedAudioPackets(); dropped > 0) {
        result.notes.push_back(std::to_string(dropped) +
                               " audio packets with damaged times were left out");
        note(result.notes.back());
    }
    result.frames = loop.frames();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}
