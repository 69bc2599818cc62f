// The replay file on its own: what goes in comes out in the same order, and every kind of
// damaged or foreign file is refused with a reason instead of being played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "replay/replay_blocks.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "replay/replay_fixture.h"

namespace {

ReplayHeader testHeader(uint32_t frames) {
    ReplayHeader h{};
    h.formatVersion = kReplayFormatVersion;
    std::snprintf(h.gameVersion, sizeof h.gameVersion, "%s", kProductVersion);
    h.fixedSeed = 1;
    h.tweakSeed = 77;
    h.course = 3;
    h.raceSeed = 0xdeadbeef;
    h.frameCount = frames;
    h.firstCalendarSecond = -5;
    h.firstMilliseconds = 0xfffffff0u;
    return h;
}

ReplayFrameCheck frameCheck(int64_t frame) {
    ReplayFrameCheck c{};
    c.frameNumber = frame;
    for (int p = 0; p < kReplayPartCount; ++p) c.parts[p] = static_cast<uint32_t>(frame * 1000 + p);
    return c;
}

// Two frames that touch every kind of record and the awkward values: a timer that wraps and
// runs backwards, long runs of one reading, a calendar far below zero, a controller reading
// repeated and then changed.
// `blocks`: as this build writes it, in blocks (a cut after each frame); otherwise as one
// format-1 file.
std::vector<uint8_t> sampleBytes(bool blocks = false) {
    ReplayEncoder e;
    ReplayBlockWriter writer;
    std::vector<uint8_t> file;
    auto cut = [&] {
        if (!blocks) return;
        if (file.empty()) file = writer.headerBlock(testHeader(2));
        const std::vector<uint8_t> block = writer.framesBlock(e.take());
        file.insert(file.end(), block.begin(), block.end());
    };
    if (blocks) cut();  // the header goes first, with an empty block behind it
    else e.header(testHeader(2));
    e.messages(65535, 0, 0);
    e.key(kVkLeft, true);
    e.key(kVkNumpad0, false);
    JoyState joy{};
    joy.lX = 65535;
    joy.rgdwPOV[3] = 0xffffffffu;
    joy.rgbButtons[31] = 0x80;
    e.controller(true, joy);
    for (int i = 0; i < 5000; ++i) e.milliseconds(0xfffffff0u);
    e.milliseconds(5);  // wrapped past 2^32
    e.milliseconds(2);  // backwards
    e.calendarSeconds(-9000000000LL);
    e.calendarSeconds(-9000000000LL);
    e.informationBox();
    e.endFrame(frameCheck(1));
    cut();
    e.controller(true, joy);
    joy.lX = 0;
    e.controller(true, joy);
    e.controller(false, joy);
    e.calendarSeconds(INT64_MAX);
    e.endFrame(frameCheck(2));
    cut();
    e.messages(-1, INT32_MIN, 1);
    if (!blocks) return wholeFileReplay(e, testHeader(2));
    cut();
    const std::vector<uint8_t> end = writer.endBlock(testHeader(2));
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

std::string writeTemp(const std::vector<uint8_t>& bytes, const char* name) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Both formats this build reads: the one it writes (blocks) and the one before it.
class EveryRecord : public testing::TestWithParam<bool> {};

TEST_P(EveryRecord, ComesBackInOrder) {
    const std::vector<uint8_t> bytes = sampleBytes(GetParam());
    // 5000 equal timer readings must not cost 5000 records (the blocks add 13 bytes each).
    EXPECT_LT(bytes.size(), GetParam() ? 500u : 400u);

    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(bytes.data(), bytes.size(), error)) << error;
    ASSERT_TRUE(d.validate(error)) << error;
    EXPECT_EQ(d.header().tweakSeed, 77u);
    EXPECT_EQ(d.header().course, 3);
    EXPECT_EQ(d.header().raceSeed, 0xdeadbeefu);
    EXPECT_EQ(d.header().firstCalendarSecond, -5);
    EXPECT_EQ(d.header().firstMilliseconds, 0xfffffff0u);
    EXPECT_EQ(d.header().fixedSeed, 1);

    ReplayEvent ev;
    auto nextTag = [&]() {
        EXPECT_TRUE(d.next(ev));
        return ev.tag;
    };
    ASSERT_EQ(nextTag(), ReplayTag::messages);
    EXPECT_EQ(ev.mouseX, 65535);
    EXPECT_EQ(ev.mouseY, 0);
    EXPECT_EQ(ev.controllerPresent, 0);
    ASSERT_EQ(nextTag(), ReplayTag::keyDown);
    EXPECT_EQ(ev.virtualKey, kVkLeft);
    ASSERT_EQ(nextTag(), ReplayTag::keyUp);
    EXPECT_EQ(ev.virtualKey, kVkNumpad0);
    ASSERT_EQ(nextTag(), ReplayTag::controller);
    EXPECT_EQ(ev.joy.lX, 65535);
    EXPECT_EQ(ev.joy.rgdwPOV[3], 0xffffffffu);
    EXPECT_EQ(ev.joy.rgbButtons[31], 0x80);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(nextTag(), ReplayTag::milliseconds);
        ASSERT_EQ(ev.milliseconds, 0xfffffff0u);
    }
    ASSERT_EQ(nextTag(), ReplayTag::milliseconds);
    EXPECT_EQ(ev.milliseconds, 5u);
    ASSERT_EQ(nextTag(), ReplayTag::milliseconds);
    EXPECT_EQ(ev.milliseconds, 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(nextTag(), ReplayTag::calendar);
        EXPECT_EQ(ev.calendarSeconds, -9000000000LL);
    }
    ASSERT_EQ(nextTag(), ReplayTag::informationBox);
    ASSERT_EQ(nextTag(), ReplayTag::endFrame);
    EXPECT_EQ(ev.check.frameNumber, 1);
    EXPECT_EQ(ev.check.parts[kReplayPartCount - 1], 1000u + kReplayPartCount - 1);
    ASSERT_EQ(nextTag(), ReplayTag::controller);  // the repeated reading, in full
    EXPECT_EQ(ev.joy.lX, 65535);
    EXPECT_EQ(ev.joy.rgbButtons[31], 0x80);
    ASSERT_EQ(nextTag(), ReplayTag::controller);
    EXPECT_EQ(ev.joy.lX, 0);
    ASSERT_EQ(nextTag(), ReplayTag::controllerFailed);
    ASSERT_EQ(nextTag(), ReplayTag::calendar);
    EXPECT_EQ(ev.calendarSeconds, INT64_MAX);
    ASSERT_EQ(nextTag(), ReplayTag::endFrame);
    EXPECT_EQ(ev.check.frameNumber, 2);
    ASSERT_EQ(nextTag(), ReplayTag::messages);
    EXPECT_EQ(ev.mouseX, -1);
    EXPECT_EQ(ev.mouseY, INT32_MIN);
    EXPECT_EQ(ev.controllerPresent, 1);
    EXPECT_FALSE(d.next(ev));
    EXPECT_FALSE(d.next(ev));  // and stays at the end
    EXPECT_TRUE(d.finished());
    EXPECT_EQ(d.header().formatVersion, GetParam() ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryRecord, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Blocks" : "WholeFile"; });

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    bool fixCrc;           // forge the checksum, so the damage is the only thing wrong
    const char* message;   // part of the one-line reason
};

class ReplayRefusal : public testing::TestWithParam<Damage> {};

TEST_P(ReplayRefusal, IsRefusedWithItsReason) {
    std::vector<uint8_t> bytes = sampleBytes();
    GetParam().apply(bytes);
    if (GetParam().fixCrc) refreshReplayCrc(bytes);
    const std::string path = writeTemp(bytes, "plonko_refused.rec");
    std::vector<uint8_t> loaded;
    std::string error;
    EXPECT_FALSE(loadReplayFile(path, loaded, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    std::filesystem::remove(path);
}

// Offset of the first byte of the first record with this tag.
size_t firstTag(std::vector<uint8_t>& b, ReplayTag tag) {
    ReplayDecoder d;
    std::string error;
    d.open(b.data(), b.size(), error);
    ReplayEvent ev;
    size_t before = d.position();
    while (d.next(ev)) {
        if (ev.tag == tag) return before;
        before = d.position();
    }
    return 0;
}

const Damage kDamages[] = {
    {"Empty", [](auto& b) { b.clear(); }, false, "not a plonko replay"},
    {"Foreign", [](auto& b) { b[0] = 'G'; }, false, "not a plonko replay"},
    {"PictureFile", [](auto& b) { b.assign({'B', 'M', 0, 0}); }, false, "not a plonko replay"},
    {"NewerFormat", [](auto& b) { b[8] = kReplayFormatVersion + 1; }, false, "newer plonko"},
    {"HeaderCut", [](auto& b) { b.resize(30); }, false, "truncated"},
    {"LastByteCut", [](auto& b) { b.pop_back(); }, false, "truncated"},
    {"CutInTheMiddle", [](auto& b) { b.resize(b.size() / 2); }, false, "truncated"},
    {"ByteFlippedInTheMiddle", [](auto& b) { b[b.size() / 2] ^= 0x10; }, false, "checksum mismatch"},
    {"HeaderByteFlipped", [](auto& b) { b[44] ^= 1; }, false, "checksum mismatch"},
    {"OtherGameVersion", [](auto& b) { b[14] = '4'; }, true, "recorded by plonko 2.4"},
    {"FrameCountWrong", [](auto& b) { b[48] = 3; }, true, "header counts 3 frames"},
    {"UnknownRecord", [](auto& b) { b[firstTag(b, ReplayTag::informationBox)] = 0x42; }, true,
     "unknown record"},
    {"CountOfZero",
     [](auto& b) {
         // The timer run's count is its second varint; the first is the 1-byte delta 0.
         const size_t at = firstTag(b, ReplayTag::milliseconds);
         b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
         const uint8_t zeroRun[] = {0x01, 0x00, 0x00};
         b.insert(b.begin() + static_cast<long>(at), zeroRun, zeroRun + 3);
     },
     true, "bad timer reading"},
    {"VarintOverflow",
     [](auto& b) {
         const size_t at = firstTag(b, ReplayTag::messages);
         b.insert(b.begin() + static_cast<long>(at) + 1, 6, 0xff);
     },
     true, "bad message record"},
    {"FramesOutOfOrder",
     [](auto& b) {
         // The second frame end's number (a 1-byte varint) claims frame 7.
         ReplayDecoder d;
         std::string error;
         d.open(b.data(), b.size(), error);
         ReplayEvent ev;
         int ends = 0;
         size_t before = d.position();
         while (d.next(ev)) {
             if (ev.tag == ReplayTag::endFrame && ++ends == 2) break;
             before = d.position();
         }
         b[before + 1] = 7;
     },
     true, "frame 7 follows frame 1"},
    {"FrameNumberAtTheLimit",
     [](auto& b) {
         // The first frame claims the largest number there is; the next cannot follow it.
         const size_t at = firstTag(b, ReplayTag::endFrame) + 1;
         b.erase(b.begin() + static_cast<long>(at));
         const uint8_t largest[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
         b.insert(b.begin() + static_cast<long>(at), largest, largest + 9);
     },
     true, "frame 2 follows frame 9223372036854775807"},
    {"RepeatBeforeAnyReading",
     [](auto& b) { b[firstTag(b, ReplayTag::keyDown)] = static_cast<uint8_t>(ReplayTag::controllerSame); },
     true, "repeated controller reading before any reading"},
    {"ControllerCut",
     [](auto& b) {
         // A controller record whose 80 bytes run into the end tag.
         const size_t endTag = b.size() - kReplayTrailerSize;
         b.insert(b.begin() + static_cast<long>(endTag), static_cast<uint8_t>(ReplayTag::controller));
     },
     true, "controller reading cut short"},
};

INSTANTIATE_TEST_SUITE_P(Damaged, ReplayRefusal, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFormat, MissingFileIsNamed) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(loadReplayFile("/nonexistent/plonko.rec", bytes, error));
    EXPECT_EQ(error, "/nonexistent/plonko.rec: No such file or directory");
}

// Every prefix of a real file, and every single flipped bit behind a forged checksum, must
// be refused or decoded without reading outside the buffer (the sanitizers watch).
TEST(ReplayFormat, NoDamageReadsOutOfBounds) {
    const std::vector<uint8_t> whole = sampleBytes();
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        ReplayDecoder d;
        std::string error;
        EXPECT_FALSE(d.open(cut.data(), cut.size(), error) && d.validate(error)) << n;
    }
    int refused = 0;
    for (size_t byte = 0; byte + kReplayTrailerSize < whole.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> b = whole;
            b[byte] ^= static_cast<uint8_t>(1 << bit);
            refreshReplayCrc(b);
            ReplayDecoder d;
            std::string error;
            if (d.open(b.data(), b.size(), error) && d.validate(error)) {
                ReplayEvent ev;
                for (int guard = 0; guard < 100000 && d.next(ev); ++guard) {
                }
            } else {
                ++refused;
                EXPECT_FALSE(error.empty());
            }
        }
    }
    // Plenty of flips only change a value; many must break the structure.
    EXPECT_GT(refused, 100);
}


// ---- recordings written in blocks, cut short or damaged ----

// Where the blocks of a format-2 file start (the header block first), read from the file.
std::vector<size_t> blockStarts(const std::vector<uint8_t>& b) {
    std::vector<size_t> starts{0};
    size_t pos = kReplayHeaderBlockSize;
    while (pos + kReplayBlockHeadSize <= b.size()) {
        starts.push_back(pos);
        const uint32_t length = uint32_t(b[pos + 1]) | uint32_t(b[pos + 2]) << 8 |
                                uint32_t(b[pos + 3]) << 16 | uint32_t(b[pos + 4]) << 24;
        pos += kReplayBlockHeadSize + length + kReplayBlockCheckSize;
    }
    return starts;
}

// The sample in blocks: [0] header, [1] empty, [2] frame 1, [3] frame 2, [4] the last
// messages, [5] the end block.
struct BlockCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const std::vector<size_t>& starts)> apply;
    bool opens;            // plays what it holds
    uint32_t frames;       // when it opens
    bool finished;
    const char* message;   // part of the note or of the refusal
};

class BlockFile : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockFile, CutShortPlaysItsWholeFramesAndDamageIsRefused) {
    const BlockCase& c = GetParam();
    std::vector<uint8_t> bytes = sampleBytes(true);
    const std::vector<size_t> starts = blockStarts(bytes);
    ASSERT_EQ(starts.size(), 6u);
    c.apply(bytes, starts);
    ReplayDecoder d;
    std::string error;
    const bool opened = d.open(bytes.data(), bytes.size(), error) && d.validate(error);
    ASSERT_EQ(opened, c.opens) << c.name << ": " << error;
    if (!opened) {
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        return;
    }
    EXPECT_EQ(d.header().frameCount, c.frames) << c.name;
    EXPECT_EQ(d.finished(), c.finished) << c.name;
    EXPECT_NE(replayEndNote(d).find(c.message), std::string::npos) << c.name << ": " << replayEndNote(d);
    // The frames it holds come back whole, with their checks.
    ReplayEvent ev;
    int64_t lastEnd = 0;
    while (d.next(ev)) {
        if (ev.tag == ReplayTag::endFrame) {
            EXPECT_EQ(ev.check.frameNumber, lastEnd + 1) << c.name;
            EXPECT_EQ(ev.check.parts[3], frameCheck(ev.check.frameNumber).parts[3]) << c.name;
            lastEnd = ev.check.frameNumber;
        }
    }
    EXPECT_EQ(lastEnd, c.frames) << c.name;
}

void cutAt(std::vector<uint8_t>& b, size_t size) { b.resize(size); }

const BlockCase kBlockCases[] = {
    {"Whole", [](auto&, auto&) {}, true, 2, true, ""},
    {"CutInTheHeader", [](auto& b, auto&) { cutAt(b, kReplayHeaderBlockSize - 1); }, false, 0, false,
     "truncated (the header is incomplete)"},
    {"OnlyTheHeader", [](auto& b, auto&) { cutAt(b, kReplayHeaderBlockSize); }, true, 0, false,
     "ends before its first frame: the recording was not finished"},
    {"CutInABlocksHead", [](auto& b, auto& s) { cutAt(b, s[3] + 4); }, true, 1, false,
     "ends after frame 1: the recording was not finished (cut short at byte"},
    {"CutInABlocksEvents", [](auto& b, auto& s) { cutAt(b, s[3] + kReplayBlockHeadSize + 3); }, true, 1,
     false, "ends after frame 1"},
    {"CutInABlocksCheck", [](auto& b, auto& s) { cutAt(b, s[4] - 1); }, true, 1, false, "ends after frame 1"},
    {"CutBetweenBlocks", [](auto& b, auto& s) { cutAt(b, s[4]); }, true, 2, false,
     "ends after frame 2: the recording was not finished"},
    {"CutInTheEndBlock", [](auto& b, auto& s) { cutAt(b, s[5] + 20); }, true, 2, false, "ends after frame 2"},
    {"HeaderByteFlipped", [](auto& b, auto&) { b[24] ^= 1; }, false, 0, false,
     "corrupt (checksum mismatch in the header)"},
    {"EventByteFlipped", [](auto& b, auto& s) { b[s[3] + kReplayBlockHeadSize + 1] ^= 0x20; }, false, 0,
     false, "checksum mismatch in the block at byte"},
    // A length that claims more than the file holds would look like a file cut short if the
    // length were not checked on its own.
    {"LengthByteFlipped", [](auto& b, auto& s) { b[s[3] + 2] ^= 0x40; }, false, 0, false,
     "checksum mismatch in the block at byte"},
    {"KindFlipped", [](auto& b, auto& s) { b[s[2]] = kReplayEndBlock; }, false, 0, false, "checksum mismatch"},
    {"CheckByteFlipped", [](auto& b, auto& s) { b[s[3] - 1] ^= 0x80; }, false, 0, false, "checksum mismatch"},
    {"BlockLeftOut",
     [](auto& b, auto& s) { b.erase(b.begin() + long(s[2]), b.begin() + long(s[3])); }, false, 0, false,
     "checksum mismatch"},
    {"BlockRepeated",
     [](auto& b, auto& s) {
         const std::vector<uint8_t> again(b.begin() + long(s[2]), b.begin() + long(s[3]));
         b.insert(b.begin() + long(s[3]), again.begin(), again.end());
     },
     false, 0, false, "checksum mismatch"},
    {"BytesAfterTheEnd", [](auto& b, auto&) { b.push_back(0); }, false, 0, false,
     "bytes after the end of the recording"},
    {"EndBlockCountsWrong",
     [](auto& b, auto& s) {
         b[s[5] + kReplayBlockHeadSize + 20] = 3;
         refreshReplayCrc(b);
     },
     false, 0, false, "the end block counts 3 frames, the file holds 2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlockFile, testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cut of the sample opens as the frames of its whole blocks (or, inside the header, is
// refused), and every single flipped bit anywhere is refused.
TEST(BlockFile, EveryCutKeepsItsWholeBlocksAndEveryFlippedBitIsRefused) {
    const std::vector<uint8_t> whole = sampleBytes(true);
    const std::vector<size_t> starts = blockStarts(whole);
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
        ReplayDecoder d;
        std::string error;
        const bool opened = d.open(cut.data(), cut.size(), error) && d.validate(error);
        if (n < kReplayHeaderBlockSize) {
            EXPECT_FALSE(opened) << n;
            continue;
        }
        ASSERT_TRUE(opened) << "cut at " << n << ": " << error;
        // Frame 1's block ends where block 3 starts, frame 2's where block 4 does.
        const uint32_t expected = (n >= starts[3] ? 1u : 0u) + (n >= starts[4] ? 1u : 0u);
        EXPECT_EQ(d.header().frameCount, expected) << "cut at " << n;
        EXPECT_FALSE(d.finished()) << n;
    }
    for (size_t byte = 0; byte < whole.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> b = whole;
            b[byte] ^= static_cast<uint8_t>(1 << bit);
            ReplayDecoder d;
            std::string error;
            EXPECT_FALSE(d.open(b.data(), b.size(), error) && d.validate(error)) << byte << "." << bit;
            EXPECT_FALSE(error.empty()) << byte << "." << bit;
        }
    }
}

}  // namespace
