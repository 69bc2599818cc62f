// The replay file: everything the frame loop took from the machine, in the order it asked,
// plus a checksum of the whole game state after every frame. The game is deterministic, so
// feeding those answers back reproduces every frame bit for bit; the checksums say at which
// frame a playback stopped matching.
//
// Layout (all integers little-endian):
//   header, kReplayHeaderSize bytes:
//     0 magic (8)   8 format version (u16)   10 header size (u16)   12 game version (8, NUL-padded)
//     20 autopilot (u8)   21 fixed seed (u8)   22 controller present (u8)   23 zero
//     24 tweak seed (u32)   28 first timer reading (u32)   32 first calendar second (i64)
//     40 course of the first race (i32)   44 its seed (u32)   48 frame count (u32)   52 zero
//   events, each a tag byte and its payload (see ReplayTag), one frame after another
// Format 1, written whole at exit: the header with every field filled in, the events, the
// end tag, then the CRC-32 of every byte before the CRC. Format 2, written as the game runs:
// the same header and events cut into blocks, each with its own checksum (replay_blocks.h),
// so that a file cut short by a crash can still be played up to its last whole block. This
// build writes format 2 and reads both.
// Timer and calendar readings are stored as differences from the previous reading, as
// variable-length numbers, with a repeat count: a busy wait asks the timer thousands of times
// per frame and nearly always gets the same answer back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform.h"

constexpr char kReplayMagic[8] = {'P', 'L', 'O', 'N', 'K', 'R', 'E', 'C'};
constexpr uint16_t kReplayFormatVersion = 2;   // what this build writes
constexpr uint16_t kReplayWholeFileFormat = 1;  // one checksum over the whole file
constexpr size_t kReplayHeaderSize = 56;
constexpr size_t kReplayTrailerSize = 5;  // format 1: end tag + CRC-32
// Far beyond any real session (about 10 MB an hour); refusing bigger files keeps a bogus
// path from making us read a disk image into memory.
constexpr size_t kReplayMaxFileSize = size_t{1} << 30;

// The parts of the game state checksummed separately, so a desync names what went wrong.
enum ReplayPart : int {
    partShell,
    partClock,
    partInput,
    partRace,
    partCourse,
    partCarts,
    partItems,
    partRandom,
    partCamera,
    partTweaks,
    kReplayPartCount
};
const char* replayPartName(int part);

struct ReplayFrameCheck {
    int64_t frameNumber;
    uint32_t parts[kReplayPartCount];
};

struct ReplayHeader {
    uint16_t formatVersion;
    char gameVersion[8];        // NUL-padded, "2.3"
    uint8_t autopilot;          // the tweaks the recording ran with; playback restores them
    uint8_t fixedSeed;
    uint8_t controllerPresent;  // decides whether the frame reads the controller at all
    uint32_t tweakSeed;
    // Filled in when the recording is finished; informative only.
    int64_t firstCalendarSecond;
    uint32_t firstMilliseconds;
    int32_t course;             // course of the first race, -1 when none was started
    uint32_t raceSeed;          // the generator's seed at that race's reset
    uint32_t frameCount;
};

enum class ReplayTag : uint8_t {
    milliseconds = 0x01,     // zigzag varint delta, varint count >= 1
    calendar = 0x02,         // zigzag varint delta, varint count >= 1
    keyUp = 0x03,            // u8 virtual key
    keyDown = 0x04,          // u8 virtual key
    controller = 0x05,       // 80 bytes of JoyState; the read succeeded
    controllerSame = 0x06,   // the read succeeded with the previous successful reading
    controllerFailed = 0x07,
    informationBox = 0x08,
    messages = 0x09,         // zigzag varints mouseX, mouseY, varint controllerPresent: what
                             // pumped messages left behind (moves, a pad plugged in)
    endFrame = 0x0a,         // varint frame number, kReplayPartCount x u32 checksums
    end = 0xff,
};

// One answer the platform gave, or a frame boundary. Timer and calendar runs are expanded by
// the reader: one event per reading.
struct ReplayEvent {
    ReplayTag tag;
    uint32_t milliseconds;
    int64_t calendarSeconds;
    int virtualKey;
    JoyState joy;
    int32_t mouseX, mouseY;
    uint8_t controllerPresent;
    ReplayFrameCheck check;
};

// Appends the encoding of a recording to a byte buffer. Runs of equal timer or calendar
// readings are merged as they arrive.
class ReplayEncoder {
public:
    void header(const ReplayHeader& header);
    void milliseconds(uint32_t value);
    void calendarSeconds(int64_t value);
    void key(int virtualKey, bool down);
    void controller(bool ok, const JoyState& joy);
    void informationBox();
    void messages(int32_t mouseX, int32_t mouseY, uint8_t controllerPresent);
    void endFrame(const ReplayFrameCheck& check);
    // Flushes any open run; the caller writes the trailer (see finishReplayBytes).
    void flush();
    // Flushes any open run and hands over the bytes encoded so far, keeping what the next
    // events are encoded against (the last timer, calendar and controller readings).
    std::vector<uint8_t> take();

    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    void flushRuns();

    std::vector<uint8_t> bytes_;
    uint32_t lastMs_ = 0;
    int64_t lastCalendar_ = 0;
    bool haveMs_ = false, haveCalendar_ = false;
    uint32_t runMs_ = 0, runMsCount_ = 0;
    int64_t runCalendar_ = 0;
    uint32_t runCalendarCount_ = 0;
    bool haveJoy_ = false;
    JoyState lastJoy_{};
};

// Writes the header fields at the start of `bytes` (which must hold at least the header).
void patchReplayHeader(std::vector<uint8_t>& bytes, const ReplayHeader& header);
// Format 1: the end tag and the CRC of everything before it.
void appendReplayTrailer(std::vector<uint8_t>& bytes);

// Reads events one at a time from a whole replay file held in memory. `open` checks the
// frame of the file (size, magic, version, checksums); `validate` walks every event once so
// that a playback never starts on a file it would have to abandon halfway. A format-2 file
// cut short opens as the frames it holds whole; finished() then says it was cut.
class ReplayDecoder {
public:
    ReplayDecoder() = default;
    ReplayDecoder(const ReplayDecoder&) = delete;  // may point into its own copy of the events
    ReplayDecoder& operator=(const ReplayDecoder&) = delete;

    // False with a one-line reason when the file is not a replay this build can play.
    bool open(const uint8_t* data, size_t size, std::string& error);
    bool validate(std::string& error);
    const ReplayHeader& header() const { return header_; }

    // The next event; false at the end tag. Only call after a successful validate.
    bool next(ReplayEvent& event);
    // What `next` would return, without taking it.
    bool peek(ReplayEvent& event);
    void rewind();
    // Offset of the first byte not yet decoded (in the file for format 1, in the joined
    // events of the blocks for format 2).
    size_t position() const { return pos_; }

    // False for a recording that stops before its end (a crash, a kill): it holds the frames
    // up to lastFrame(), the first wholeBytes() of its fileBytes().
    bool finished() const { return finished_; }
    int64_t lastFrame() const { return lastFrame_; }
    size_t wholeBytes() const { return wholeBytes_; }
    size_t fileBytes() const { return fileBytes_; }

private:
    bool decode(ReplayEvent& event, std::string* error);

    const uint8_t* data_ = nullptr;
    std::vector<uint8_t> joined_;  // format 2: the events of every whole block
    size_t eventsBegin_ = 0;
    size_t eventsEnd_ = 0;  // offset of the end tag
    bool finished_ = true;
    int64_t lastFrame_ = 0;
    size_t wholeBytes_ = 0, fileBytes_ = 0;
    size_t pos_ = 0;
    ReplayHeader header_{};
    // Decoder state carried between events.
    uint32_t lastMs_ = 0;
    int64_t lastCalendar_ = 0;
    uint32_t msLeft_ = 0, calendarLeft_ = 0;
    JoyState lastJoy_{};
    bool haveJoy_ = false;
    bool peeked_ = false;
    ReplayEvent peekEvent_{};
};

// Reads a whole replay file and checks it; false with "FILE: reason" on any refusal.
bool loadReplayFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// For a validated recording that was cut short, where it ends ("ends after frame 812: the
// recording was not finished (cut short at byte 40960 of 41000)"); empty for a whole one.
std::string replayEndNote(const ReplayDecoder& decoder);
