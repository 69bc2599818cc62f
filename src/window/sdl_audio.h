// The window's sound: SDL's audio device pulling the mix of a GameSound from its callback.
// With no device (a server, a build machine, SDL's dummy driver) the game plays on
// silent, after one line on stderr saying so.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "frontend/options.h"
#include "screen/motion_blend.h"
#include "sound/game_sound.h"
#include "sound/placement.h"

// 48 kHz, and 512 sample frames per callback: about 11 ms, short enough that a knock is
// heard with the step that made it.
constexpr int kWindowSoundRate = 48000;
constexpr int kWindowSoundFrames = 512;

struct SdlAudio {
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<GameSound> sound;  // null while silent
    bool audioInitialised = false;
};

// Starts the sound with the options' volume and mute. False when the game is to be silent;
// `why` then holds the reason, for the one line on stderr.
bool openAudio(SdlAudio& audio, const Options& options, std::string& why);
// Stops the callback before the mixer goes, then lets go of SDL's audio.
void closeAudio(SdlAudio& audio);
// M: sound off, or on again; does nothing while silent.
void toggleMute(SdlAudio& audio);

// Smooth motion: where the picture at fraction t between the last two steps shows the camera
// and the carts, so the engines' pitch and pan move with the picture and not in 30 ms jumps.
// Steps that do not blend show the later one, as the picture does.
SoundPositions soundPositionsBetween(const StepHistory& steps, float t);
