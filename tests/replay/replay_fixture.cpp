#include "replay/replay_fixture.h"

#include <zlib.h>

void refreshReplayCrc(std::vector<uint8_t>& bytes) {
    const size_t crcAt = bytes.size() - 4;
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(crcAt)));
    for (int i = 0; i < 4; ++i) bytes[crcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
}

PlaybackResult playBytes(const std::vector<uint8_t>& bytes, Game& game, Platform& live, bool paced,
                         const std::function<void(Game&)>& tamper) {
    PlaybackResult result;
    ReplayDecoder decoder;
    if (!decoder.open(bytes.data(), bytes.size(), result.error) || !decoder.validate(result.error)) {
        result.ok = false;
        return result;
    }
    game.tweaks.autopilot = decoder.header().autopilot != 0;
    game.shell.controllerPresent = decoder.header().controllerPresent;
    ReplayPlatform player(decoder, live, paced);
    NullDevice device;
    // The loop hands out a const Game; the tamper hook stands for a change in the game's
    // own code, so it edits the one game being played.
    runMessageLoop(game, player, device, [&](const Game&) {
        if (tamper) tamper(game);
        std::string error;
        if (!player.endFrame(game, error) && result.ok) {
            result.ok = false;
            result.error = error;
        }
    });
    result.frames = player.framesPlayed();
    return result;
}
