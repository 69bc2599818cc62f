// Fuzzes the replay reader: any bytes must be refused with a reason or decoded to the end
// without reading outside the buffer. Each input is tried twice, as it is and with its
// checksums forged over it, so the fuzzer gets past them into the records: for a file in
// blocks every block's checks (its length as found), for the older format the one CRC at
// the end of the file.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_blocks.h"
#include "replay/replay_format.h"

namespace {

void decodeAll(const std::vector<uint8_t>& bytes) {
    ReplayDecoder decoder;
    std::string error;
    if (!decoder.open(bytes.data(), bytes.size(), error) || !decoder.validate(error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return;
    }
    // A recording cut short must say where it ends; a whole one must not.
    if (decoder.finished() != replayEndNote(decoder).empty()) __builtin_trap();
    ReplayEvent event;
    // Runs may repeat a reading billions of times; a bounded walk is enough to cover them.
    for (int guard = 0; guard < (1 << 16) && decoder.next(event); ++guard) {
        decoder.peek(event);
    }
}

uint32_t crcFrom(uint32_t crc, const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

void store32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void forgeBlockChecks(std::vector<uint8_t>& bytes) {
    uint32_t chain = crcFrom(0, bytes.data(), kReplayHeaderSize);
    store32(bytes, kReplayHeaderSize, chain);
    size_t pos = kReplayHeaderBlockSize;
    while (bytes.size() - pos >= kReplayBlockHeadSize) {
        const uint32_t length = uint32_t(bytes[pos + 1]) | uint32_t(bytes[pos + 2]) << 8 |
                                uint32_t(bytes[pos + 3]) << 16 | uint32_t(bytes[pos + 4]) << 24;
        chain = crcFrom(chain, bytes.data() + pos, 5);
        store32(bytes, pos + 5, chain);
        pos += kReplayBlockHeadSize;
        if (bytes.size() - pos < uint64_t{length} + kReplayBlockCheckSize) return;
        chain = crcFrom(chain, bytes.data() + pos, length);
        store32(bytes, pos + length, chain);
        pos += length + kReplayBlockCheckSize;
    }
}

void forgeWholeFileCrc(std::vector<uint8_t>& bytes) {
    const size_t crcAt = bytes.size() - 4;
    bytes[crcAt - 1] = static_cast<uint8_t>(ReplayTag::end);
    store32(bytes, crcAt, crcFrom(0, bytes.data(), crcAt));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    decodeAll(bytes);
    const bool blocks = bytes.size() >= kReplayHeaderBlockSize && bytes[8] == 2 && bytes[9] == 0;
    if (blocks) {
        forgeBlockChecks(bytes);
        decodeAll(bytes);
    } else if (bytes.size() >= kReplayTrailerSize) {
        forgeWholeFileCrc(bytes);
        decodeAll(bytes);
    }
    return 0;
}
