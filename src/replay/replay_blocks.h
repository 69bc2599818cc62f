// The framing of a recording written as it goes (format 2). A process that is killed, or a
// machine that stops, leaves a file cut at any byte; the framing lets a reader keep every
// whole block before the cut and still refuse a file damaged anywhere else.
//
//   header block: the 56 header bytes (summary fields zero), then their CRC-32
//   blocks, each: kind (u8)  payload length (u32)  check of kind and length (u32)
//                 payload  check of the payload (u32)
//     kind 'F': events of whole frames, encoded as in format 1 (the events carry on from
//               one block to the next: timer deltas run across the boundary)
//     kind 'E': the end of a finished recording, always last: first timer reading (u32),
//               first calendar second (i64), course of the first race (i32), its seed
//               (u32), frame count (u32)
// Every check is a CRC-32 carried on from the check before it (the header's first), so a
// block that is lost, repeated or moved breaks the next check just as a damaged byte does.
// The check of kind and length comes before the payload so that a damaged length is
// refused, not mistaken for a file cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_format.h"

constexpr size_t kReplayHeaderBlockSize = kReplayHeaderSize + 4;
constexpr size_t kReplayBlockHeadSize = 9;  // kind, length, check
constexpr size_t kReplayBlockCheckSize = 4;
constexpr size_t kReplayEndSummarySize = 24;
constexpr uint8_t kReplayFramesBlock = 'F';
constexpr uint8_t kReplayEndBlock = 'E';

// Turns a recording into blocks in the order they go into the file.
class ReplayBlockWriter {
public:
    std::vector<uint8_t> headerBlock(const ReplayHeader& header);
    std::vector<uint8_t> framesBlock(const std::vector<uint8_t>& events);
    std::vector<uint8_t> endBlock(const ReplayHeader& header);

private:
    std::vector<uint8_t> block(uint8_t kind, const std::vector<uint8_t>& payload);
    uint32_t chain_ = 0;
};

// What the blocks of a format-2 file hold.
struct ReplayBlockScan {
    std::vector<uint8_t> events;  // every frames block's payload, one after another
    bool finished = false;        // the end block is there
    ReplayHeader summary{};       // from the end block, when finished
    size_t wholeBytes = 0;        // the file up to the end of its last whole block
};

// Walks the blocks of a format-2 file. False with a one-line reason on a damaged byte; a
// file that simply stops (inside a block or between two) is not an error: the scan ends at
// the last whole block and says it was not finished.
bool scanReplayBlocks(const uint8_t* data, size_t size, ReplayBlockScan& out, std::string& error);
