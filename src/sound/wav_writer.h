// Writing 16-bit stereo PCM to a WAV file, through libsndfile.
#pragma once

#include <cstdint>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // false with a line in `error` naming the file and the reason.
    bool open(const std::string& path, int sampleRate, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // Interleaved stereo frames. A failed write is remembered and reported by close().
    void write(const int16_t* stereo, int frames);
    // Finishes the header; false with `error` if anything could not be written.
    bool close(std::string& error);

private:
    void* file_ = nullptr;  // SNDFILE*
    std::string path_;
    bool failed_ = false;
};
