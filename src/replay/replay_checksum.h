// The per-frame fingerprint of a game: one CRC-32 per part of the state, each over the part's
// fields one by one in little-endian order. Never over raw struct bytes: padding between
// fields holds whatever was there before and would make equal states look different.
#pragma once

#include "replay/replay_format.h"
#include "shell/game.h"

// Fills check.parts (and check.frameNumber from the clock).
void checksumGame(const Game& game, ReplayFrameCheck& check);
