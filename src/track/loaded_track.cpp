/*
 * Turns a path and a --track value into a filled LoadedTrack. The choice is parsed before the file
 * is opened, then the stream is chosen and a source made and prepared for its codec. Every failure
 * comes before the first write to *loaded, so false leaves it untouched. Once packets are being
 * read the result is true, even when reading breaks off.
 */
#include "track/loaded_track.h"

#include "track/source_factory.h"

bool LoadTrack(const std::string& path, const std::string& choiceText, const ReadProgress& progress,
               LoadedTrack* loaded, std::string* error) {
    TrackChoice choice;
    if (!ParseTrackChoice(choiceText, &choice, error)) return false;
    std::unique_ptr<MediaFile> file = MediaFile::Open(path, error);
    if (!file) return false;
    const SubtitleTrack* track = ChooseTrack(file->tracks(), choice);
    if (!track) {
        *error = MissingTrackMessage(path, choiceText, file->tracks());
        return false;
    }
    std::unique_ptr<SubtitleSource> source =
        MakeSubtitleSource(file->stream(*track)->codecpar->codec_id);
    if (!source) {
        *error = path + ": track " + std::to_string(track->number) + " is " + track->codec +
                 ", which cannot be read";
        return false;
    }
    std::string cause;
    if (!source->Init(*file->stream(*track), &cause)) {
        *error = path + ": track " + std::to_string(track->number) + " (" + track->codec +
                 ") cannot be read: " + cause;
        return false;
    }
    loaded->track = *track;
    // The count starts at 0, since -1 would mean not counted.
    loaded->track.events = 0;
    loaded->formatName = file->formatName();
    loaded->fonts = file->AttachedFonts();
    SubtitleSource& reader = *source;
    const AVCodecID codec = file->stream(*track)->codecpar->codec_id;
    int64_t& events = loaded->track.events;
    // A fault part-way leaves what came before it, and the cause in
    // readProblem for the caller to tell.
    ReadTrackPackets(
        *file, *track,
        [&](const TrackPacket& packet) {
            if (!IsEmptyEvent(codec, *packet.packet)) ++events;
            reader.Decode(packet);
        },
        progress, &loaded->readProblem);
    // Runs after a fault too, so that the packets decoded before it still come out.
    reader.Finish();
    loaded->source = std::move(source);
    return true;
}
