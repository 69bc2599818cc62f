// Writing and reading the blocks of a recording written as it goes.
#include "replay/replay_blocks.h"

#include "replay/replay_bytes.h"

using namespace replay_bytes;

// Starts the checksum chain afresh: the CRC of the header bytes becomes chain_, from which the
// following blocks carry on. It therefore has to be called first, once per recording, and the
// blocks must reach the file in the order they were made.
std::vector<uint8_t> ReplayBlockWriter::headerBlock(const ReplayHeader& header) {
    // What is only known at the end lives in the end block; here it stays zero, so the
    // header never has to be written twice.
    ReplayHeader h = header;
    h.firstCalendarSecond = 0;
    h.firstMilliseconds = 0;
    h.course = 0;
    h.raceSeed = 0;
    h.frameCount = 0;
    // patchReplayHeader stores through a raw pointer, so the buffer needs its full size
    // beforehand.
    std::vector<uint8_t> bytes(kReplayHeaderSize, 0);
    patchReplayHeader(bytes, h);
    chain_ = crcOf(bytes.data(), bytes.size());
    putU32(bytes, chain_);
    return bytes;
}

// Builds one framed block and moves chain_ on twice, once for the head and once for the payload. A
// payload of 3 bytes gives 9 + 3 + 4 = 16 bytes.
std::vector<uint8_t> ReplayBlockWriter::block(uint8_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(kReplayBlockHeadSize + payload.size() + kReplayBlockCheckSize);
    putU8(out, kind);
    putU32(out, static_cast<uint32_t>(payload.size()));
    // At this point out holds just the kind and length, so the check covers those 5 bytes;
    // scanReplayBlocks repeats the sum over the same 5.
    chain_ = crcOf(out.data(), out.size(), chain_);
    putU32(out, chain_);
    out.insert(out.end(), payload.begin(), payload.end());
    chain_ = crcOf(payload.data(), payload.size(), chain_);
    putU32(out, chain_);
    return out;
}

std::vector<uint8_t> ReplayBlockWriter::framesBlock(const std::vector<uint8_t>& events) {
    return block(kReplayFramesBlock, events);
}

// The offsets 0, 4, 12, 16 and 20 must agree with those scanReplayBlocks reads back.
std::vector<uint8_t> ReplayBlockWriter::endBlock(const ReplayHeader& h) {
    std::vector<uint8_t> summary(kReplayEndSummarySize, 0);
    storeU32(summary.data(), h.firstMilliseconds);
    storeU64(summary.data() + 4, static_cast<uint64_t>(h.firstCalendarSecond));
    storeU32(summary.data() + 12, static_cast<uint32_t>(h.course));
    storeU32(summary.data() + 16, h.raceSeed);
    storeU32(summary.data() + 20, h.frameCount);
    return block(kReplayEndBlock, summary);
}

bool scanReplayBlocks(const uint8_t* data, size_t size, ReplayBlockScan& out, std::string& error) {
    out = ReplayBlockScan{};
    if (size < kReplayHeaderBlockSize) {
        error = "truncated (the header is incomplete)";
        return false;
    }
    uint32_t chain = crcOf(data, kReplayHeaderSize);
    if (chain != loadU32(data + kReplayHeaderSize)) {
        error = "corrupt (checksum mismatch in the header)";
        return false;
    }
    size_t pos = kReplayHeaderBlockSize;
    // Moves on only after a block has passed both checks, so a file cut in its first block still
    // reports the 60 header bytes as whole.
    out.wholeBytes = pos;
    auto damaged = [&](size_t at) {
        error = "corrupt (checksum mismatch in the block at byte " + std::to_string(at) + ")";
        return false;
    };
    while (pos < size) {
        const size_t start = pos;
        if (size - pos < kReplayBlockHeadSize) return true;  // cut inside a block's head
        const uint8_t kind = data[pos];
        const uint32_t length = loadU32(data + pos + 1);
        chain = crcOf(data + pos, 5, chain);
        if (chain != loadU32(data + pos + 5)) return damaged(start);
        pos += kReplayBlockHeadSize;
        // At least 9 bytes were left before the head, so the subtraction cannot wrap; adding in 64
        // bits keeps a length near 2^32 from wrapping to a small number.
        if (size - pos < uint64_t{length} + kReplayBlockCheckSize) return true;  // cut inside
        chain = crcOf(data + pos, length, chain);
        if (chain != loadU32(data + pos + length)) return damaged(start);
        if (kind == kReplayFramesBlock) {
            // Joining the payloads restores one unbroken event stream, which the timer differences
            // need.
            out.events.insert(out.events.end(), data + pos, data + pos + length);
        } else if (kind == kReplayEndBlock && length == kReplayEndSummarySize) {
            const uint8_t* s = data + pos;
            out.summary.firstMilliseconds = loadU32(s);
            out.summary.firstCalendarSecond = static_cast<int64_t>(loadU64(s + 4));
            out.summary.course = static_cast<int32_t>(loadU32(s + 12));
            out.summary.raceSeed = loadU32(s + 16);
            out.summary.frameCount = loadU32(s + 20);
            out.finished = true;
        } else {
            // An end block whose length is not 24 is refused here too.
            error = "corrupt (unknown block at byte " + std::to_string(start) + ")";
            return false;
        }
        pos += length + kReplayBlockCheckSize;
        out.wholeBytes = pos;
        if (out.finished && pos != size) {
            error = "corrupt (bytes after the end of the recording)";
            return false;
        }
    }
    return true;
}
