/*
 * Sends frames to libsndfile through one handle: open() clears the failure flag, a short write
 * sets it and stops later writes, and close() reports it.
 */
#include "sound/wav_writer.h"

#include <sndfile.h>

WavWriter::~WavWriter() {
    if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

bool WavWriter::open(const std::string& path, int sampleRate, std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // A failed open leaves no handle to ask, so null fetches the library's own last error.
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    file_ = file;
    path_ = path;
    failed_ = false;
    return true;
}

void WavWriter::write(const int16_t* stereo, int frames) {
    if (file_ == nullptr || failed_) return;
    // Counted in frames, not values: 512 frames read 1024 values.
    if (sf_writef_short(static_cast<SNDFILE*>(file_), stereo, frames) != frames) failed_ = true;
}

bool WavWriter::close(std::string& error) {
    if (file_ == nullptr) return true;
    auto* file = static_cast<SNDFILE*>(file_);
    // Must come before sf_close(), which frees the handle holding the error text.
    if (failed_) error = "cannot write " + path_ + ": " + sf_strerror(file);
    const int closed = sf_close(file);
    file_ = nullptr;
    // An earlier write error keeps its message.
    if (!failed_ && closed != 0) {
        failed_ = true;
        error = "cannot write " + path_ + ": " + sf_error_number(closed);
    }
    return !failed_;
}
