#include "host/burn_pipeline.h"

#include <chrono>
#include <functional>
#include <utility>

#include "host/cancellation.h"
#include "host/frame_source.h"
#include "host/host_error.h"
#include "host/output_video.h"
#include "host/progress_line.h"
#include "host/stage_threads.h"
#include "host/temporary_output.h"

namespace {
// The encoding stage: the packets of the other streams into the output as
// they are, then the frame into the video encoder; keeps the progress line
// and passes on what the decoding stage noticed about the frame.
class EncodeStage {
  public:
    using Note = std::function<void(const std::string&)>;
    EncodeStage(OutputVideo& output, ProgressLine& progress, int64_t durationUs, Note note)
        : output_(output), progress_(progress), durationUs_(durationUs), note_(std::move(note)) {}

    void Write(BurnItem& item) {
        for (PacketPtr& packet : item.packets) output_.WriteInputPacket(packet.get());
        for (const std::string& text : item.notes) note_(text);
        if (!item.frame) return;
        output_.WriteVideo(item.frame.get());
        ++frames_;
        progress_.Update(frames_, item.timeUs, durationUs_);
    }
    int64_t frames() const { return frames_; }

  private:
    OutputVideo& output_;
    ProgressLine& progress_;
    int64_t durationUs_;
    Note note_;
    int64_t frames_ = 0;
};

// Every item through decoding, the plug-in and encoding in turn, on the
// calling thread.
void RunInTurn(FrameSource& source, PluginChain& chain, EncodeStage& encode) {
    BurnItem item;
    while (source.Next(&item)) {
        if (item.frame) chain.Process(item.frame.get(), item.timeUs);
        encode.Write(item);
        ThrowIfCancelled();
    }
}

// Decoding and the plug-in on threads of their own, encoding here.
void RunOverlapped(FrameSource& source, const std::vector<PluginChain*>& chains,
                   EncodeStage& encode) {
    StageThreads stages(source, chains);
    BurnItem item;
    while (stages.Next(&item)) {
        encode.Write(item);
        ThrowIfCancelled();
    }
    stages.Finish();
}
}  // namespace

BurnResult BurnVideo(InputVideo& input, const std::vector<PluginChain*>& chains,
                     const BurnSettings& settings,
                     const std::function<void(const std::string&)>& note) {
    if (chains.empty()) throw HostError("internal: a burn needs a plug-in chain");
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
    EncodeStage encode(output, progress, input.durationUs(), [&](const std::string& text) {
        progress.Finish();
        result.notes.push_back(text);
        note(text);
    });
    FrameSource source(input, frames);
    if (settings.overlapStages)
        RunOverlapped(source, chains, encode);
    else
        RunInTurn(source, *chains.front(), encode);
    progress.Finish();
    if (encode.frames() == 0)
        throw HostError("no video frame of '" + input.path() + "' could be decoded");
    output.Finish();
    ThrowIfCancelled();  // a signal while the encoders drained
    target.Commit();
    if (int64_t dropped = output.droppedAudioPackets(); dropped > 0) {
        result.notes.push_back(std::to_string(dropped) +
                               " audio packets with damaged times were left out");
        note(result.notes.back());
    }
    result.frames = encode.frames();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}
