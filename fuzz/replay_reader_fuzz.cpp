// Fuzzes the replay reader: any bytes must be refused with a reason or decoded to the end
// without reading outside the buffer. Each input is tried twice, as it is and with a correct
// file checksum forged over it, so the fuzzer gets past the CRC into the records.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_format.h"

namespace {

void decodeAll(const std::vector<uint8_t>& bytes) {
    ReplayDecoder decoder;
    std::string error;
    if (!decoder.open(bytes.data(), bytes.size(), error) || !decoder.validate(error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return;
    }
    ReplayEvent event;
    // Runs may repeat a reading billions of times; a bounded walk is enough to cover them.
    for (int guard = 0; guard < (1 << 16) && decoder.next(event); ++guard) {
        decoder.peek(event);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    decodeAll(bytes);
    if (bytes.size() >= kReplayTrailerSize) {
        const size_t crcAt = bytes.size() - 4;
        bytes[crcAt - 1] = static_cast<uint8_t>(ReplayTag::end);
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(crcAt)));
        for (int i = 0; i < 4; ++i) bytes[crcAt + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        decodeAll(bytes);
    }
    return 0;
}
