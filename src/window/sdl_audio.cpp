#include "window/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// While SDL looks for a sound card, the ALSA library prints its own complaints straight to
// stderr, eight lines of them on a machine that has none. The game says what happened in one
// line of its own, so stderr is sent to /dev/null for the look and put back after it.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// SDL's audio thread. The mixer allocates nothing and waits for nothing: it takes what the
// game sent through the ring and mixes.
void fillBuffer(void* user, Uint8* stream, int length) {
    auto* sound = static_cast<GameSound*>(user);
    sound->render(reinterpret_cast<int16_t*>(stream), length / static_cast<int>(2 * sizeof(int16_t)));
}

// The driver that plays to nowhere. (The disk driver, asked for by name only, writes the
// sound to a file: that one is a device.)
bool isSilentDriver(const char* driver) {
    return driver != nullptr && SDL_strcmp(driver, "dummy") == 0;
}

}  // namespace

bool openAudio(SdlAudio& audio, const Options& options, std::string& why) {
    int initialised;
    {
        QuietStderr quiet;
        initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    if (initialised != 0) {
        why = std::string("no audio device (") + SDL_GetError() + ")";
        return false;
    }
    audio.audioInitialised = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (isSilentDriver(driver)) {
        why = std::string("no audio device (only SDL's ") + driver + " audio driver)";
        closeAudio(audio);
        return false;
    }

    // Synthesised before the device starts pulling from it.
    audio.sound = std::make_unique<GameSound>(kWindowSoundRate);
    audio.sound->setVolume(options.volume);
    audio.sound->setMuted(options.mute);

    SDL_AudioSpec want{};
    want.freq = kWindowSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kWindowSoundFrames;
    want.callback = fillBuffer;
    want.userdata = audio.sound.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the mixer's rate,
    // format and buffer length are the ones asked for.
    {
        QuietStderr quiet;
        audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (audio.device == 0) {
        why = std::string("no audio device (") + SDL_GetError() + ")";
        closeAudio(audio);
        return false;
    }
    SDL_PauseAudioDevice(audio.device, 0);
    return true;
}

void closeAudio(SdlAudio& audio) {
    // Closing waits for a callback under way, so the mixer is not pulled from once it goes.
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    audio.sound.reset();
    if (audio.audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio.audioInitialised = false;
}

void toggleMute(SdlAudio& audio) {
    if (audio.sound) audio.sound->setMuted(!audio.sound->muted());
}

SoundPositions soundPositionsBetween(const StepHistory& steps, float t) {
    DrawState shown;
    blendDrawState(steps.previous, steps.latest, stepsBlend(steps.previous, steps.latest) ? t : 1.0f,
                   shown);
    return soundPositionsOf(shown.camera, shown.sim);
}
