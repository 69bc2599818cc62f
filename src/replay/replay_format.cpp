// Encoding and decoding of replay files. The decoder treats every byte as hostile: it never
// reads past the end tag, checks every number against what the field can hold, and reports a
// refusal as one line instead of guessing.
#include "replay/replay_format.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "replay/replay_blocks.h"
#include "replay/replay_bytes.h"
#include "shell/frame_clock.h"

namespace {

using namespace replay_bytes;

// Seven bits a byte, lowest first, with the top bit set while more bytes follow: 300 becomes 0xAC
// 0x02. Zero still takes one byte.
void putVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Folds the sign into the lowest bit, so small differences either way stay short as varints: 0,
// -1, 1, -2 become 0, 1, 2, 3.
uint64_t zigzag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ (v < 0 ? ~uint64_t{0} : uint64_t{0});
}
// The low bit selects an all-ones mask that flips the rest back: 3 gives 1 ^ -1 = -2.
int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// JoyState as 20 little-endian 32-bit words and 32 button bytes: its exact 80-byte layout,
// written field by field so the file does not depend on the compiler's struct layout.
void putJoy(std::vector<uint8_t>& out, const JoyState& j) {
    const int32_t axes[8] = {j.lX, j.lY, j.lZ, j.lRx, j.lRy, j.lRz, j.rglSlider[0], j.rglSlider[1]};
    for (int32_t a : axes) putU32(out, static_cast<uint32_t>(a));
    for (uint32_t p : j.rgdwPOV) putU32(out, p);
    for (uint8_t b : j.rgbButtons) putU8(out, b);
}
// Reads in exactly the order putJoy writes and checks no length itself; the caller must have
// kJoyBytes bytes left at p.
JoyState loadJoy(const uint8_t* p) {
    JoyState j{};
    int32_t* axes[8] = {&j.lX, &j.lY, &j.lZ, &j.lRx, &j.lRy, &j.lRz, &j.rglSlider[0], &j.rglSlider[1]};
    for (int32_t* a : axes) {
        *a = static_cast<int32_t>(loadU32(p));
        p += 4;
    }
    for (uint32_t& pov : j.rgdwPOV) {
        pov = loadU32(p);
        p += 4;
    }
    std::memcpy(j.rgbButtons, p, sizeof j.rgbButtons);
    return j;
}
// Eight axes and four hats at 4 bytes each, then 32 buttons: 32 + 16 + 32 = 80.
constexpr size_t kJoyBytes = 80;

// Compares the encoded bytes, so two readings are the same exactly when the file would hold the
// same bytes for them.
bool sameJoy(const JoyState& a, const JoyState& b) {
    std::vector<uint8_t> x, y;
    putJoy(x, a);
    putJoy(y, b);
    return x == y;
}

}  // namespace

const char* replayPartName(int part) {
    static constexpr const char* kNames[kReplayPartCount] = {
        "shell", "clock", "input", "race", "course", "carts", "items", "random", "camera", "tweaks",
    };
    // A number outside the table gives "?" instead of reading past it. The strings are static; the
    // caller frees nothing.
    return part >= 0 && part < kReplayPartCount ? kNames[part] : "?";
}

// ---- encoding ----

void ReplayEncoder::header(const ReplayHeader& h) {
    // Replaces whatever the encoder already holds, so the header has to come before the first
    // event.
    bytes_.assign(kReplayHeaderSize, 0);
    patchReplayHeader(bytes_, h);
}

// Equal readings in a row are only counted; the record is written once something else arrives.
// Readings 1000, 1000, 1000, 1016 give one record with difference 1000 and count 3, then a pending
// run of 1016.
void ReplayEncoder::milliseconds(uint32_t value) {
    // The decoder accepts counts of at most 32 bits, so a run that reaches UINT32_MAX is closed
    // and a new one begun.
    if (runMsCount_ > 0 && value == runMs_ && runMsCount_ < UINT32_MAX) {
        ++runMsCount_;
        return;
    }
    flushRuns();
    runMs_ = value;
    runMsCount_ = 1;
}

// Works as milliseconds does. Flushing before a new run starts writes out a pending timer run
// first, so the two kinds of reading keep their order and at most one run is pending at a time.
void ReplayEncoder::calendarSeconds(int64_t value) {
    if (runCalendarCount_ > 0 && value == runCalendar_ && runCalendarCount_ < UINT32_MAX) {
        ++runCalendarCount_;
        return;
    }
    flushRuns();
    runCalendar_ = value;
    runCalendarCount_ = 1;
}

// Writes the pending run, if there is one. Every event that is not a repeat calls this before
// adding its own bytes; without that, a key press could land in the file ahead of the timer
// readings that preceded it.
void ReplayEncoder::flushRuns() {
    if (runMsCount_ > 0) {
        putU8(bytes_, static_cast<uint8_t>(ReplayTag::milliseconds));
        // The first reading is taken against 0, the value the decoder starts from after rewind.
        // Across the wrap, 0xFFFFFFF0 followed by 0x10 gives a difference of 32, not a huge
        // negative one.
        const uint32_t base = haveMs_ ? lastMs_ : 0;
        // The timer wraps at 2^32: the difference is taken modulo 2^32 and read as signed.
        putVarint(bytes_, zigzag(static_cast<int32_t>(runMs_ - base)));
        putVarint(bytes_, runMsCount_);
        lastMs_ = runMs_;
        haveMs_ = true;
        runMsCount_ = 0;
    }
    if (runCalendarCount_ > 0) {
        putU8(bytes_, static_cast<uint8_t>(ReplayTag::calendar));
        const int64_t base = haveCalendar_ ? lastCalendar_ : 0;
        // Subtracting as unsigned avoids signed overflow for readings far apart; decode adds the
        // difference back the same way.
        putVarint(bytes_, zigzag(static_cast<int64_t>(static_cast<uint64_t>(runCalendar_) -
                                                     static_cast<uint64_t>(base))));
        putVarint(bytes_, runCalendarCount_);
        lastCalendar_ = runCalendar_;
        haveCalendar_ = true;
        runCalendarCount_ = 0;
    }
}

void ReplayEncoder::key(int virtualKey, bool down) {
    flushRuns();
    putU8(bytes_, static_cast<uint8_t>(down ? ReplayTag::keyDown : ReplayTag::keyUp));
    // One byte holds the key, so only codes 0..255 survive the trip.
    putU8(bytes_, static_cast<uint8_t>(virtualKey));
}

// Writes a full reading only when it differs from the last full one. A failed reading leaves
// lastJoy_ alone, and the decoder does likewise, so a reading after a failure may still be written
// as a repeat.
void ReplayEncoder::controller(bool ok, const JoyState& joy) {
    flushRuns();
    if (!ok) {
        putU8(bytes_, static_cast<uint8_t>(ReplayTag::controllerFailed));
        return;
    }
    // haveJoy_ forces the first reading out in full even if it is all zero; the decoder refuses a
    // repeat that has nothing before it.
    if (haveJoy_ && sameJoy(joy, lastJoy_)) {
        putU8(bytes_, static_cast<uint8_t>(ReplayTag::controllerSame));
        return;
    }
    putU8(bytes_, static_cast<uint8_t>(ReplayTag::controller));
    putJoy(bytes_, joy);
    lastJoy_ = joy;
    haveJoy_ = true;
}

void ReplayEncoder::informationBox() {
    flushRuns();
    putU8(bytes_, static_cast<uint8_t>(ReplayTag::informationBox));
}

void ReplayEncoder::messages(int32_t mouseX, int32_t mouseY, uint8_t controllerPresent) {
    flushRuns();
    putU8(bytes_, static_cast<uint8_t>(ReplayTag::messages));
    putVarint(bytes_, zigzag(mouseX));
    putVarint(bytes_, zigzag(mouseY));
    // Must be 0 or 1: the decoder allows this number a single bit and refuses the record
    // otherwise.
    putVarint(bytes_, controllerPresent);
}

void ReplayEncoder::endFrame(const ReplayFrameCheck& check) {
    flushRuns();
    putU8(bytes_, static_cast<uint8_t>(ReplayTag::endFrame));
    // The decoder allows 63 bits here. A negative frame number would set the top bit and make the
    // recording unreadable.
    putVarint(bytes_, static_cast<uint64_t>(check.frameNumber));
    for (uint32_t part : check.parts) putU32(bytes_, part);
}

void ReplayEncoder::flush() { flushRuns(); }

// Hands over the bytes so far, pending run included, and leaves the buffer empty. The last
// readings and lastJoy_ stay, so the next batch carries on from them; a value that goes on
// repeating across the split simply starts a new run with difference 0.
std::vector<uint8_t> ReplayEncoder::take() {
    flushRuns();
    std::vector<uint8_t> taken;
    taken.swap(bytes_);
    return taken;
}

// Overwrites the header in place, so bytes must already be at least kReplayHeaderSize long.
// Nothing behind the header is touched, which allows the summary fields to be filled in after the
// events are there. The offsets must match those in open.
void patchReplayHeader(std::vector<uint8_t>& bytes, const ReplayHeader& h) {
    uint8_t* p = bytes.data();
    std::memcpy(p, kReplayMagic, sizeof kReplayMagic);
    storeU16(p + 8, h.formatVersion);
    storeU16(p + 10, static_cast<uint16_t>(kReplayHeaderSize));
    std::memcpy(p + 12, h.gameVersion, sizeof h.gameVersion);
    p[20] = h.autopilot;
    p[21] = h.fixedSeed;
    p[22] = h.controllerPresent;
    // This byte and the last four of the header are written as zero; open does not read them,
    // though the checksum covers them.
    p[23] = 0;
    storeU32(p + 24, h.tweakSeed);
    storeU32(p + 28, h.firstMilliseconds);
    storeU64(p + 32, static_cast<uint64_t>(h.firstCalendarSecond));
    storeU32(p + 40, static_cast<uint32_t>(h.course));
    storeU32(p + 44, h.raceSeed);
    storeU32(p + 48, h.frameCount);
    storeU32(p + 52, 0);
}

// The sum includes the end tag just added, and it is complete before its own four bytes are
// appended. Anything added or patched later would break it, so this comes last.
void appendReplayTrailer(std::vector<uint8_t>& bytes) {
    bytes.push_back(static_cast<uint8_t>(ReplayTag::end));
    putU32(bytes, crcOf(bytes.data(), bytes.size()));
}

// ---- decoding ----

bool ReplayDecoder::open(const uint8_t* data, size_t size, std::string& error) {
    // For a whole-file recording the decoder goes on reading from the caller's buffer, which must
    // outlive it; for a block recording data_ is pointed at joined_ further down.
    data_ = data;
    joined_.clear();
    finished_ = true;
    lastFrame_ = 0;
    fileBytes_ = wholeBytes_ = size;
    if (size < sizeof kReplayMagic ||
        std::memcmp(data, kReplayMagic, sizeof kReplayMagic) != 0) {
        error = "not a plonko replay (wrong magic number)";
        return false;
    }
    // The magic number, format version and header size fill the first 12 bytes, which is all that
    // the next two checks need.
    if (size < 12) {
        error = "truncated (the header is incomplete)";
        return false;
    }
    header_ = {};
    header_.formatVersion = loadU16(data + 8);
    // Judged before the header size and the checksums, so that a file from a newer format gets
    // this message and is not called corrupt.
    if (header_.formatVersion > kReplayFormatVersion) {
        error = "made by a newer plonko (replay format " + std::to_string(header_.formatVersion) +
                ", this build reads up to " + std::to_string(kReplayFormatVersion) + ")";
        return false;
    }
    if (header_.formatVersion == 0 || loadU16(data + 10) != kReplayHeaderSize) {
        error = "corrupt (bad header)";
        return false;
    }
    if (size > kReplayMaxFileSize) {
        error = "too large to be a replay";
        return false;
    }
    // Declared outside the branches because the end block's summary is needed again when the
    // header fields are filled in.
    ReplayBlockScan scan;
    if (header_.formatVersion == kReplayWholeFileFormat) {
        if (size < kReplayHeaderSize + kReplayTrailerSize) {
            error = "truncated (the header is incomplete)";
            return false;
        }
        // The trailer has a fixed size, so the end tag is found by counting back from the end of
        // the file. In a file cut short some other byte will usually sit there.
        const size_t endTag = size - kReplayTrailerSize;
        if (data[endTag] != static_cast<uint8_t>(ReplayTag::end)) {
            error = "truncated (no end marker; was the recording cut short?)";
            return false;
        }
        if (crcOf(data, endTag + 1) != loadU32(data + endTag + 1)) {
            error = "corrupt (checksum mismatch)";
            return false;
        }
        eventsBegin_ = kReplayHeaderSize;
        eventsEnd_ = endTag;
    } else {
        // A file that merely stops early passes this; finished_ then turns false and wholeBytes_
        // tells where the last whole block ended.
        if (!scanReplayBlocks(data, size, scan, error)) return false;
        joined_ = std::move(scan.events);
        // Taken after the move, so it points into the vector the decoder owns. The header fields
        // below are still read from data, the caller's buffer.
        data_ = joined_.data();
        eventsBegin_ = 0;
        eventsEnd_ = joined_.size();
        finished_ = scan.finished;
        wholeBytes_ = scan.wholeBytes;
    }

    std::memcpy(header_.gameVersion, data + 12, sizeof header_.gameVersion);
    // A terminator in the last byte keeps the strcmp and the string built below inside the array.
    if (header_.gameVersion[sizeof header_.gameVersion - 1] != '\0') {
        error = "corrupt (bad game version)";
        return false;
    }
    // The version must match exactly; an older recording is refused just as a newer one is.
    if (std::strcmp(header_.gameVersion, kProductVersion) != 0) {
        error = std::string("recorded by plonko ") + header_.gameVersion + ", this is " +
                kProductVersion;
        return false;
    }
    header_.autopilot = data[20];
    header_.fixedSeed = data[21];
    header_.controllerPresent = data[22];
    if (header_.autopilot > 1 || header_.fixedSeed > 1 || header_.controllerPresent > 1) {
        error = "corrupt (bad header flags)";
        return false;
    }
    header_.tweakSeed = loadU32(data + 24);
    if (header_.formatVersion == kReplayWholeFileFormat) {
        header_.firstMilliseconds = loadU32(data + 28);
        header_.firstCalendarSecond = static_cast<int64_t>(loadU64(data + 32));
        header_.course = static_cast<int32_t>(loadU32(data + 40));
        header_.raceSeed = loadU32(data + 44);
        header_.frameCount = loadU32(data + 48);
    } else if (finished_) {
        header_.firstMilliseconds = scan.summary.firstMilliseconds;
        header_.firstCalendarSecond = scan.summary.firstCalendarSecond;
        header_.course = scan.summary.course;
        header_.raceSeed = scan.summary.raceSeed;
        header_.frameCount = scan.summary.frameCount;
    } else {
        header_.course = -1;  // not known: validate counts the frames
    }
    rewind();
    return true;
}

// Puts the decoding state back to where the encoder starts: differences count from 0 and no
// controller reading is known. Without this a second pass would add its differences to the last
// values of the first. The header and what open and validate learned about the file stay.
void ReplayDecoder::rewind() {
    pos_ = eventsBegin_;
    lastMs_ = 0;
    lastCalendar_ = 0;
    msLeft_ = calendarLeft_ = 0;
    lastJoy_ = {};
    haveJoy_ = false;
    peeked_ = false;
}

namespace {

// Reads a varint that must fit in `maxBits`; false on a number that runs off the end or
// overflows.
bool readVarint(const uint8_t* data, size_t end, size_t& pos, int maxBits, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= end) return false;
        const uint8_t byte = data[pos++];
        const uint64_t part = byte & 0x7f;
        // Only the tenth byte can fail this: at shift 63 one bit is left, so its value must be 0
        // or 1. Shift 0 is left out because shifting a 64-bit number by 64 is undefined.
        if (shift > 0 && (part >> (64 - shift)) != 0) return false;
        value |= part << shift;
        // With maxBits 1 only 0 and 1 pass. The test for 64 again avoids an undefined shift.
        if ((byte & 0x80) == 0) return maxBits >= 64 || (value >> maxBits) == 0;
    }
    // Ten bytes have been read and the last still announces another.
    return false;
}

}  // namespace

// Yields one event per call and unfolds runs, so a timer record with count 3 comes out as three
// events. False means either the end, with the tag set to end and no error text, or a damaged
// record. After damage pos_ is back at the record's first byte, so another call fails in the same
// way.
bool ReplayDecoder::decode(ReplayEvent& e, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) {
            *error = std::string("corrupt (") + why + " at byte " + std::to_string(pos_) +
                     (eventsBegin_ != 0 ? ")" : " of the events)");
        }
        return false;
    };
    e = ReplayEvent{};
    // The repeats of a run go out before the next record is read; msLeft_ counts those still owed.
    if (msLeft_ > 0) {
        --msLeft_;
        e.tag = ReplayTag::milliseconds;
        e.milliseconds = lastMs_;
        return true;
    }
    if (calendarLeft_ > 0) {
        --calendarLeft_;
        e.tag = ReplayTag::calendar;
        e.calendarSeconds = lastCalendar_;
        return true;
    }
    if (pos_ >= eventsEnd_) {
        e.tag = ReplayTag::end;
        return false;
    }
    const size_t start = pos_;
    const uint8_t tag = data_[pos_++];
    uint64_t a = 0, b = 0;
    switch (static_cast<ReplayTag>(tag)) {
    case ReplayTag::milliseconds:
        // A count of 0 has to be refused: the b - 1 below would turn it into 4294967295 repeats.
        if (!readVarint(data_, eventsEnd_, pos_, 32, a) || !readVarint(data_, eventsEnd_, pos_, 32, b) ||
            b == 0) {
            pos_ = start;
            return fail("bad timer reading");
        }
        // Unsigned addition wraps just as the encoder's difference did: 0xFFFFFFF0 plus 32 is 0x10
        // again.
        lastMs_ += static_cast<uint32_t>(unzigzag(a));
        msLeft_ = static_cast<uint32_t>(b - 1);
        e.tag = ReplayTag::milliseconds;
        e.milliseconds = lastMs_;
        return true;
    case ReplayTag::calendar:
        if (!readVarint(data_, eventsEnd_, pos_, 64, a) || !readVarint(data_, eventsEnd_, pos_, 32, b) ||
            b == 0) {
            pos_ = start;
            return fail("bad calendar reading");
        }
        lastCalendar_ = static_cast<int64_t>(static_cast<uint64_t>(lastCalendar_) +
                                             static_cast<uint64_t>(unzigzag(a)));
        calendarLeft_ = static_cast<uint32_t>(b - 1);
        e.tag = ReplayTag::calendar;
        e.calendarSeconds = lastCalendar_;
        return true;
    case ReplayTag::keyUp:
    case ReplayTag::keyDown:
        if (pos_ >= eventsEnd_) {
            pos_ = start;
            return fail("key event cut short");
        }
        e.tag = static_cast<ReplayTag>(tag);
        e.virtualKey = data_[pos_++];
        return true;
    case ReplayTag::controller:
        // pos_ does not pass eventsEnd_, so the difference cannot wrap. loadJoy relies on this
        // check.
        if (eventsEnd_ - pos_ < kJoyBytes) {
            pos_ = start;
            return fail("controller reading cut short");
        }
        lastJoy_ = loadJoy(data_ + pos_);
        haveJoy_ = true;
        pos_ += kJoyBytes;
        e.tag = ReplayTag::controller;
        e.joy = lastJoy_;
        return true;
    case ReplayTag::controllerSame:
        if (!haveJoy_) {
            pos_ = start;
            return fail("repeated controller reading before any reading");
        }
        // A repeat is reported as an ordinary controller event carrying the full reading, so
        // callers need not know of the short form.
        e.tag = ReplayTag::controller;
        e.joy = lastJoy_;
        return true;
    case ReplayTag::controllerFailed:
    case ReplayTag::informationBox:
        e.tag = static_cast<ReplayTag>(tag);
        return true;
    case ReplayTag::messages:
        uint64_t present;
        if (!readVarint(data_, eventsEnd_, pos_, 32, a) || !readVarint(data_, eventsEnd_, pos_, 32, b) ||
            !readVarint(data_, eventsEnd_, pos_, 1, present)) {
            pos_ = start;
            return fail("bad message record");
        }
        e.controllerPresent = static_cast<uint8_t>(present);
        // A zigzag number of 32 bits always decodes into the int32 range.
        e.tag = ReplayTag::messages;
        e.mouseX = static_cast<int32_t>(unzigzag(a));
        e.mouseY = static_cast<int32_t>(unzigzag(b));
        return true;
    case ReplayTag::endFrame:
        // The varint is read first, so the length test sees the bytes that remain after it. The
        // limit of 63 bits keeps the frame number non-negative.
        if (!readVarint(data_, eventsEnd_, pos_, 63, a) ||
            eventsEnd_ - pos_ < 4 * static_cast<size_t>(kReplayPartCount)) {
            pos_ = start;
            return fail("frame end cut short");
        }
        e.tag = ReplayTag::endFrame;
        e.check.frameNumber = static_cast<int64_t>(a);
        for (uint32_t& part : e.check.parts) {
            part = loadU32(data_ + pos_);
            pos_ += 4;
        }
        return true;
    default:
        pos_ = start;
        return fail("unknown record");
    }
}

// Hands out the event that peek has put aside, or else decodes a new one. Reasons for a failure
// are dropped here; validate is the call that reports them.
bool ReplayDecoder::next(ReplayEvent& event) {
    if (peeked_) {
        peeked_ = false;
        event = peekEvent_;
        return event.tag != ReplayTag::end;
    }
    return decode(event, nullptr);
}

// Decodes at most one event ahead and keeps it, so repeated peeks return the same event until next
// takes it.
bool ReplayDecoder::peek(ReplayEvent& event) {
    if (!peeked_) {
        decode(peekEvent_, nullptr);
        peeked_ = true;
    }
    event = peekEvent_;
    return event.tag != ReplayTag::end;
}

// Walks all records once, checking their form, the frame numbers and the frame count, then rewinds
// for playback. For an unfinished recording it also fills in header_.frameCount, which open could
// not know.
bool ReplayDecoder::validate(std::string& error) {
    rewind();
    ReplayEvent e{};
    uint32_t frames = 0;
    int64_t lastFrame = 0;
    bool inFrame = false;  // events seen since the last frame end, other than messages
    while (true) {
        std::string why;
        if (!decode(e, &why)) {
            if (e.tag == ReplayTag::end && why.empty()) break;
            error = why;
            return false;
        }
        // A run's repeats carry nothing new: skip them, or a forged count of four billion
        // would keep us here for minutes.
        msLeft_ = calendarLeft_ = 0;
        if (e.tag == ReplayTag::endFrame) {
            // The first frame may carry any number; after it each must be one higher, so 41
            // followed by 43 is refused. Testing for INT64_MAX first keeps the addition from
            // overflowing.
            if (frames > 0 && (lastFrame == INT64_MAX || e.check.frameNumber != lastFrame + 1)) {
                error = "corrupt (frame " + std::to_string(e.check.frameNumber) + " follows frame " +
                        std::to_string(lastFrame) + ")";
                return false;
            }
            if (frames == UINT32_MAX) {
                error = "corrupt (too many frames)";
                return false;
            }
            lastFrame = e.check.frameNumber;
            ++frames;
            inFrame = false;
        } else if (e.tag != ReplayTag::messages) {
            inFrame = true;
        }
    }
    // Messages may follow the last frame, but a timer reading, key or other event must be closed
    // by a frame end. This holds for unfinished recordings too, since their blocks carry whole
    // frames.
    if (inFrame) {
        error = "corrupt (the last frame has no end)";
        return false;
    }
    if (!finished_) {
        header_.frameCount = frames;  // a recording cut short: what it holds
    } else if (frames != header_.frameCount) {
        error = std::string("corrupt (the ") +
                (header_.formatVersion == kReplayWholeFileFormat ? "header" : "end block") +
                " counts " + std::to_string(header_.frameCount) + " frames, the file holds " +
                std::to_string(frames) + ")";
        return false;
    }
    // Set only once everything has passed; it stays 0 when the file holds no frame.
    lastFrame_ = lastFrame;
    rewind();
    return true;
}

// Fills bytes with the file and accepts it only if a decoder can open and validate it. That
// decoder is local, so the caller opens its own on the bytes. Every error starts with the path.
bool loadReplayFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the chunk is added, so bytes does not grow past the limit however long the
        // file is.
        if (bytes.size() + got > kReplayMaxFileSize) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = path + ": read error";
        return false;
    }
    if (tooLarge) {
        error = path + ": too large to be a replay";
        return false;
    }
    ReplayDecoder decoder;
    std::string why;
    if (!decoder.open(bytes.data(), bytes.size(), why) || !decoder.validate(why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// Describes where an unfinished recording stops; a finished one gives an empty string. Call
// validate first, since the frame count and last frame come from it.
std::string replayEndNote(const ReplayDecoder& decoder) {
    if (decoder.finished()) return {};
    const std::string where = decoder.header().frameCount == 0
                                  ? "ends before its first frame"
                                  : "ends after frame " + std::to_string(decoder.lastFrame());
    std::string note = where + ": the recording was not finished";
    // True only when the cut fell inside a block. With a 60-byte header block, one frames block of
    // 113 bytes and 7 stray bytes it reads "cut short at byte 173 of 180"; a cut exactly between
    // blocks adds nothing.
    if (decoder.wholeBytes() < decoder.fileBytes()) {
        note += " (cut short at byte " + std::to_string(decoder.wholeBytes()) + " of " +
                std::to_string(decoder.fileBytes()) + ")";
    }
    return note;
}
