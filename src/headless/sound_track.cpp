/*
 * Turns each finished game step into one fixed-size block of samples, rendered and then appended
 * to the WAV file. Without an output path sound_ stays null, which makes afterFrame do nothing.
 */
#include "headless/sound_track.h"

bool SoundTrack::open(const Options& options, std::string& error) {
    if (options.audioOutPath.empty()) return true;
    if (!wav_.open(options.audioOutPath, kSoundTrackRate, error)) return false;
    sound_ = std::make_unique<GameSound>(kSoundTrackRate);
    sound_->setVolume(options.volume);
    sound_->setMuted(options.mute);
    // Two values per sample frame: 44100 * 30 / 1000 = 1323 frames, so 2646 values.
    block_.assign(2 * kSoundTrackFramesPerStep, 0);
    return true;
}

void SoundTrack::afterFrame(const Game& game) {
    if (!sound_) return;
    sound_->afterStep(game);
    sound_->render(block_.data(), kSoundTrackFramesPerStep);
    wav_.write(block_.data(), kSoundTrackFramesPerStep);
}

bool SoundTrack::close(std::string& error) { return wav_.close(error); }
