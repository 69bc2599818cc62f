/*
 * Re-forges the checksums of edited replay bytes, maps decoder event positions to file offsets,
 * and plays a replay through the game's message loop. The first two walk the same block layout: a
 * kind byte, a four-byte little-endian length, a head check, the payload, then a payload check.
 * Playback opens and validates the bytes before it touches the game.
 */
#include "replay/replay_fixture.h"

#include <zlib.h>

namespace {

uint32_t load32(const std::vector<uint8_t>& b, size_t at) {
    // Each byte is widened before its shift; as a promoted int, a byte of 0x80 or more shifted by
    // 24 would not fit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void store32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t crcFrom(uint32_t crc, const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}
// The size test comes first, so short input counts as not being in blocks and is never indexed.
bool blockFormat(const std::vector<uint8_t>& b) {
    return b.size() >= kReplayHeaderBlockSize && b[8] == 2 && b[9] == 0;
}

}  // namespace

void refreshReplayCrc(std::vector<uint8_t>& bytes) {
    if (!blockFormat(bytes)) {
        const size_t crcAt = bytes.size() - 4;
        store32(bytes, crcAt, crcFrom(0, bytes.data(), crcAt));
        return;
    }
    // One CRC runs through header, heads and payloads but skips the stored checks, so each check
    // depends on everything before it.
    uint32_t chain = crcFrom(0, bytes.data(), kReplayHeaderSize);
    store32(bytes, kReplayHeaderSize, chain);
    size_t pos = kReplayHeaderBlockSize;
    while (bytes.size() - pos >= kReplayBlockHeadSize) {
        const uint32_t length = load32(bytes, pos + 1);
        chain = crcFrom(chain, bytes.data() + pos, 5);
        store32(bytes, pos + 5, chain);
        pos += kReplayBlockHeadSize;
        // A payload cut short keeps its refreshed head check and ends the walk.
        if (bytes.size() - pos < size_t{length} + kReplayBlockCheckSize) return;
        chain = crcFrom(chain, bytes.data() + pos, length);
        store32(bytes, pos + length, chain);
        pos += length + kReplayBlockCheckSize;
    }
}

size_t eventOffsetInFile(const std::vector<uint8_t>& bytes, size_t position) {
    if (!blockFormat(bytes)) return position;
    size_t pos = kReplayHeaderBlockSize, events = 0;
    while (bytes.size() - pos >= kReplayBlockHeadSize) {
        const uint32_t length = load32(bytes, pos + 1);
        // With payloads of 0 and 10 bytes, then another, position 12 passes both and lands 2 bytes
        // into the third.
        if (bytes[pos] == kReplayFramesBlock && position < events + length) {
            return pos + kReplayBlockHeadSize + (position - events);
        }
        if (bytes[pos] == kReplayFramesBlock) events += length;
        pos += kReplayBlockHeadSize + length + kReplayBlockCheckSize;
    }
    return bytes.size();
}

PlaybackResult playBytes(const std::vector<uint8_t>& bytes, Game& game, Platform& live, bool paced,
                         const std::function<void(Game&)>& tamper) {
    PlaybackResult result;
    ReplayDecoder decoder;
    if (!decoder.open(bytes.data(), bytes.size(), result.error) || !decoder.validate(result.error)) {
        result.ok = false;
        return result;
    }
    // These must match the recorded session before the loop starts.
    game.tweaks.autopilot = decoder.header().autopilot != 0;
    game.shell.controllerPresent = decoder.header().controllerPresent;
    ReplayPlatform player(decoder, live, paced);
    NullDevice device;
    // The loop hands out a const Game; the tamper hook stands for a change in the game's
    // own code, so it edits the one game being played.
    runMessageLoop(game, player, device, [&](const Game&) {
        if (tamper) tamper(game);
        std::string error;
        // Only the first mismatch is kept; later frames cannot overwrite its message.
        if (!player.endFrame(game, error) && result.ok) {
            result.ok = false;
            result.error = error;
        }
    });
    result.frames = player.framesPlayed();
    return result;
}
