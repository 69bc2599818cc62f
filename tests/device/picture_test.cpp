// Reading BMP and DDS pictures: what the texels come out as, and the refusal of files that
// are malformed in the ways user-supplied pictures can be.
#include <gtest/gtest.h>
#include <squish.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/picture.h"
#include "device/software_device.h"
#include "picture_files.h"
#include "support/not_regular_files.h"

namespace {

// Picks apart picture decoding by assembling small files in memory, running them through the
// reader and comparing texels, sizes and error text. Input expected to decode goes through `read`,
// which records a failure but still returns the picture, so tests that index its pixels assert the
// dimensions or pixel count first. Malformed input calls the reader directly, because there the
// refusal and its message are the result. The fixture tests repeat this through a real path on
// disk, up to a drawn pixel, and the last test walks the seed folders.
Picture read(const std::vector<uint8_t>& bytes) {
    Picture p;
    std::string error;
    EXPECT_TRUE(readPictureFromMemory(bytes.data(), bytes.size(), p, error)) << error;
    return p;
}

// Three 24-bit texels take 9 bytes and each stored row is padded to 12, so a reader that skipped
// the padding wrongly would shift the second row. Texel 0x000000FF, stored first, comes out as the
// first texel of the second row.
TEST(Bmp, TwentyFourBitRowsComeOutTopDownAndOpaque) {
    // Stored bottom row first: the first stored row is the picture's last.
    const auto file = files::bmp(3, 2, 24, {0x000000FFu, 0x0000FF00u, 0x00FF0000u,
                                            0x00112233u, 0x00445566u, 0x00778899u});
    const Picture p = read(file);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF112233u, 0xFF445566u, 0xFF778899u,
                                               0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}));
}

TEST(Bmp, PalettedTopDownAndThirtyTwoBitAreOpaqueToo) {
    // The height of -2 marks the rows as stored top first, so the texels keep their stored order:
    // index 3 stays last and becomes 0xFF123456. The zero top byte of a palette entry must not
    // turn into a zero alpha.
    const auto paletted = files::bmp(2, -2, 8, {0, 1, 2, 3}, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00123456u});
    EXPECT_EQ(read(paletted).pixels,
              (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u}));
    // The fourth byte of a 32-bit BMP is not alpha for us: texels stay opaque.
    const auto thirtyTwo = files::bmp(2, 1, 32, {0x00ABCDEFu, 0x80102030u});
    EXPECT_EQ(read(thirtyTwo).pixels, (std::vector<uint32_t>{0xFFABCDEFu, 0xFF102030u}));
}

struct DdsFormatCase {
    const char* name;
    uint32_t flags, bitCount, r, g, b, a;
    uint32_t texel;     // as stored
    uint32_t expected;  // 0xAARRGGBB
};

class DdsFormats : public ::testing::TestWithParam<DdsFormatCase> {};

TEST_P(DdsFormats, UncompressedTexelsAreUnpackedByTheirMasks) {
    const DdsFormatCase c = GetParam();
    // The second texel is zero and only makes the picture two wide; the first one carries the
    // case.
    const auto file = files::ddsUncompressed(2, 1, c.flags, c.bitCount, c.r, c.g, c.b, c.a, {c.texel, 0});
    const Picture p = read(file);
    ASSERT_EQ(p.pixels.size(), 2u);
    EXPECT_EQ(p.pixels[0], c.expected) << c.name;
}

using files::kDdpfAlpha;
using files::kDdpfLuminance;
using files::kDdpfRgb;
// Narrow channels are widened to the full 0 to 255 range: in R5G6B5, 0xF81F has red 31, green 0
// and blue 31, giving FF, 00, FF; in A4R4G4B4 an alpha of 8 becomes 0x88. X8R8G8B8 does give an
// alpha mask but lacks the alpha flag, so its zero top byte must still read as opaque. L8 has only
// the red mask, and its value is repeated in all three colours.
INSTANTIATE_TEST_SUITE_P(
    Masks, DdsFormats,
    ::testing::Values(
        DdsFormatCase{"A8R8G8B8", kDdpfRgb | kDdpfAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0x80112233u, 0x80112233u},
        DdsFormatCase{"X8R8G8B8", kDdpfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0x00112233u, 0xFF112233u},
        DdsFormatCase{"A8B8G8R8", kDdpfRgb | kDdpfAlpha, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 0x40332211u, 0x40112233u},
        DdsFormatCase{"R8G8B8", kDdpfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0x00ABCDEFu, 0xFFABCDEFu},
        DdsFormatCase{"R5G6B5", kDdpfRgb, 16, 0xF800, 0x07E0, 0x001F, 0, 0xF81Fu, 0xFFFF00FFu},
        DdsFormatCase{"A1R5G5B5", kDdpfRgb | kDdpfAlpha, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0x03E0u, 0x0000FF00u},
        DdsFormatCase{"A4R4G4B4", kDdpfRgb | kDdpfAlpha, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x8F0Fu, 0x88FF00FFu},
        DdsFormatCase{"L8", kDdpfLuminance, 8, 0xFF, 0, 0, 0, 0x7Fu, 0xFF7F7F7Fu}));

struct DxtCase {
    // The squish format flag, which has to name the same block format as `code`: one drives the
    // compressor, the other goes into the header.
    int flags;
    const char* code;
};

class Dxt : public ::testing::TestWithParam<DxtCase> {};

TEST_P(Dxt, BlocksDecodeThroughSquishIncludingPartialEdgeBlocks) {
    // 6 x 5: the right and bottom blocks are partly outside the picture. Colours that 5:6:5
    // holds exactly, and an alpha every block format holds exactly, survive the round trip.
    const int w = 6, h = 5;
    const DxtCase c = GetParam();
    const bool hasAlpha = c.flags != squish::kDxt1;
    std::vector<uint8_t> rgba(size_t(w * h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[size_t(y * w + x) * 4];
            // The colour changes exactly at a block boundary, so every 4 x 4 block holds a single
            // colour and no in-between colours can blur the comparison.
            const bool left = x < 4;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            // In DXT3 alpha has 4 bits, and 0x88 is 8 * 17, so it comes back unchanged. DXT1 gets
            // opaque texels because its case expects alpha 255.
            p[3] = hasAlpha ? 0x88 : 255;
        }
    }
    // A 6 x 5 picture needs 2 x 2 blocks: 32 bytes at 8 bytes a block for DXT1, 64 at 16 bytes a
    // block for the other two.
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(w, h, c.flags)));
    squish::CompressImage(rgba.data(), w, h, blocks.data(), c.flags);
    std::vector<uint8_t> file =
        files::ddsHeader(w, h, files::kDdpfFourCC, files::fourCC(c.code), 0, 0, 0, 0, 0);
    file.insert(file.end(), blocks.begin(), blocks.end());
    const Picture p = read(file);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    // Squish takes bytes in the order r, g, b, a while a picture's texel is 0xAARRGGBB, so red on
    // the left is 0xFF0000 here.
    const uint32_t alpha = hasAlpha ? 0x88000000u : 0xFF000000u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(p.pixels[size_t(y * w + x)], alpha | (x < 4 ? 0xFF0000u : 0x0000FFu)) << x << "," << y;
    // One byte short of the last block: refused, not read past the end.
    file.pop_back();
    Picture q;
    std::string error;
    EXPECT_FALSE(readPictureFromMemory(file.data(), file.size(), q, error));
    EXPECT_EQ(error, "truncated block data");
}

INSTANTIATE_TEST_SUITE_P(Formats, Dxt,
                         ::testing::Values(DxtCase{squish::kDxt1, "DXT1"}, DxtCase{squish::kDxt3, "DXT3"},
                                           DxtCase{squish::kDxt5, "DXT5"}));

// Malformed files: each is refused with its reason and leaves the picture empty.
struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // a part of the error text
};

std::vector<uint8_t> goodBmp() { return files::bmp(4, 4, 24, std::vector<uint32_t>(16, 0x123456u)); }
std::vector<uint8_t> goodDds() {
    return files::ddsUncompressed(4, 4, kDdpfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, std::vector<uint32_t>(16, 1));
}
// Takes the bytes by value, so each case damages its own copy of a good file and `f` may resize it
// freely.
template <class F>
std::vector<uint8_t> edit(std::vector<uint8_t> b, F f) {
    f(b);
    return b;
}

// Most cases start from a file that would decode and spoil only what they name, so the expected
// reason points at one check. The numbers are offsets into the headers laid out by the builders,
// and must move with them.
std::vector<BadCase> badCases() {
    using files::put16;
    using files::put32;
    // Limits are hit closely: 8193 is one past the widest picture, and 257 palette entries are one
    // more than an 8-bit index can reach. The 8000 x 8000 header stays within 8192, so only the
    // comparison with the real data size can refuse it. Height 0x80000000 has no positive
    // counterpart in 32 bits, so it must be caught before being negated. With 16 bits per texel,
    // the red mask 0xFF0000 lies wholly outside the texel.
    return {
        {"empty", {}, "too short"},
        {"unknown magic", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a BMP or DDS"},
        {"bmp truncated header", edit(goodBmp(), [](auto& b) { b.resize(20); }), "truncated header"},
        {"bmp truncated pixels", edit(goodBmp(), [](auto& b) { b.resize(b.size() - 10); }), "truncated pixel data"},
        {"bmp header lies about size", edit(goodBmp(), [](auto& b) { put32(b, 18, 8000); put32(b, 22, 8000); }), "truncated pixel data"},
        {"bmp too wide", edit(goodBmp(), [](auto& b) { put32(b, 18, 8193); }), "8192"},
        {"bmp product overflows", edit(goodBmp(), [](auto& b) { put32(b, 18, 0x7FFFFFFF); put32(b, 22, 0x7FFFFFFF); }), "8192"},
        {"bmp most negative height", edit(goodBmp(), [](auto& b) { put32(b, 22, 0x80000000u); }), "8192"},
        {"bmp negative width", edit(goodBmp(), [](auto& b) { put32(b, 18, uint32_t(-4)); }), "bad dimensions"},
        {"bmp odd bit depth", edit(goodBmp(), [](auto& b) { put16(b, 28, 7); }), "bits per pixel"},
        {"bmp data offset past end", edit(goodBmp(), [](auto& b) { put32(b, 10, 100000); }), "offset"},
        {"bmp unknown header", edit(goodBmp(), [](auto& b) { put32(b, 14, 41); }), "header size"},
        {"bmp palette too big", files::bmp(2, 2, 8, {0, 1, 1, 0}, std::vector<uint32_t>(257, 0)), "palette"},
        {"bmp palette index out of range", files::bmp(2, 2, 8, {0, 1, 200, 0}, {0xFF0000u, 0x00FF00u}), "palette"},
        {"dds truncated header", edit(goodDds(), [](auto& b) { b.resize(100); }), "truncated header"},
        {"dds bad header size", edit(goodDds(), [](auto& b) { put32(b, 4, 100); }), "header size"},
        {"dds zero width", edit(goodDds(), [](auto& b) { put32(b, 16, 0); }), "bad dimensions"},
        {"dds too tall", edit(goodDds(), [](auto& b) { put32(b, 12, 9000); }), "8192"},
        {"dds product overflows", edit(goodDds(), [](auto& b) { put32(b, 12, 0xFFFFFFFFu); put32(b, 16, 0xFFFFFFFFu); }), "8192"},
        {"dds header lies about size", edit(goodDds(), [](auto& b) { put32(b, 12, 4096); put32(b, 16, 4096); }), "truncated texel data"},
        {"dds truncated texels", edit(goodDds(), [](auto& b) { b.resize(b.size() - 1); }), "truncated texel data"},
        {"dds mask outside texel", edit(goodDds(), [](auto& b) { put32(b, 88, 16); }), "masks"},
        {"dds mask not contiguous", edit(goodDds(), [](auto& b) { put32(b, 92, 0x00F0F000u); }), "masks"},
        {"dds odd bit count", edit(goodDds(), [](auto& b) { put32(b, 88, 12); }), "bits per texel"},
        {"dds unknown block format", edit(goodDds(), [](auto& b) { put32(b, 80, files::kDdpfFourCC); put32(b, 84, files::fourCC("ATI2")); }), "unsupported compressed"},
        {"dds cube map", edit(goodDds(), [](auto& b) { put32(b, 112, 0x200); }), "cube"},
        {"dds no format", edit(goodDds(), [](auto& b) { put32(b, 80, 0); }), "unsupported pixel format"},
    };
}

TEST(BadPictures, AreRefusedWithAReason) {
    for (const BadCase& c : badCases()) {
        Picture p;
        p.width = 99;  // must be cleared
        std::string error;
        EXPECT_FALSE(readPictureFromMemory(c.bytes.data(), c.bytes.size(), p, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(p.width, 0) << c.name;
        EXPECT_TRUE(p.pixels.empty()) << c.name;
    }
}

class PictureFile : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture do not overwrite
        // each other's file.
        path = std::string(PLONKO_BUILD_DIR) + "/device_test_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bmp";
    }
    void TearDown() override { std::remove(path.c_str()); }
    void write(const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that is destroyed at the end of this statement, so the bytes
        // are flushed and the file closed before a test reads it. Opening it also cuts off any
        // longer earlier content.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
};

TEST_F(PictureFile, DeviceMakesATextureFromAFileOrSaysWhyNot) {
    SoftwareDevice dev;
    std::string error;
    EXPECT_EQ(dev.CreateTextureFromFile(path, error), kNoTexture);  // not written yet
    EXPECT_FALSE(error.empty());

    write(files::bmp(1, 1, 24, {0x00FF8040u}));
    error.clear();
    const TextureHandle t = dev.CreateTextureFromFile(path, error);
    ASSERT_NE(t, kNoTexture) << error;
    // Drawn across the screen, the one texel is everywhere.
    struct V { float x, y, z, rhw; uint32_t c; float u, v; };
    // A fan of two triangles, corners 0-1-2 and 0-2-3, covers the 640 x 480 screen. The members of
    // `V` must stay in the order the vertex format expects, since the device gets only a raw
    // pointer and a stride.
    const V q[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 480, 0, 1, 0xFFFFFFFFu, 0, 1},
                    {640, 480, 0, 1, 0xFFFFFFFFu, 1, 1}, {640, 0, 0, 1, 0xFFFFFFFFu, 1, 0}};
    dev.SetVertexShader(kScreenVertexFormat);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev.SetTexture(0, t);
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(V));
    // Row 240, column 320, the middle of the screen. White vertices leave the texel's colour as it
    // is.
    EXPECT_EQ(dev.colorBuffer()[240 * 640 + 320], 0xFFFF8040u);

    // The magic is right but only five bytes follow in total, so the refusal comes from the header
    // length and not from the file type.
    write({'B', 'M', 1, 2, 3});
    EXPECT_EQ(dev.CreateTextureFromFile(path, error), kNoTexture);
    EXPECT_EQ(error, "truncated header");
}

// Something other than a file where a picture should be is refused by what it is, and a
// FIFO is not waited on.
TEST_F(PictureFile, OnlyRegularFilesAreOpened) {
    for (special::Kind kind : {special::Kind::fifo, special::Kind::directory, special::Kind::device}) {
        // Clears what the previous round left, since each kind is made at the same path.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(special::make(kind, path)) << special::kindName(kind);
        Picture picture;
        std::string error;
        // Starts as true, so the check below passes only if the call really ran and returned
        // false.
        bool read = true;
        EXPECT_TRUE(special::returnsWithoutBlocking(path, [&] { read = readPicture(path, picture, error); }))
            << special::kindName(kind);
        EXPECT_FALSE(read) << special::kindName(kind);
        EXPECT_EQ(error, std::string("not a regular file (") + special::kindName(kind) + ")");
    }
    std::filesystem::remove_all(path);
}

}  // namespace

namespace {

// The fuzzers' seeds are meant to be valid pictures of every kind we read: if one stops
// decoding, the fuzzers lose their way into that reader.
TEST(SeedCorpus, EverySeedDecodes) {
    // Counted because an empty folder would otherwise let the loops pass without decoding
    // anything.
    int seen = 0;
    for (const char* kind : {"bmp", "dds"}) {
        const std::string dir = std::string(PLONKO_SOURCE_DIR) + "/fuzz/corpus/" + kind;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            Picture p;
            std::string error;
            EXPECT_TRUE(readPicture(entry.path().string(), p, error)) << entry.path() << ": " << error;
            ++seen;
        }
    }
    EXPECT_GE(seen, 10);
}

}  // namespace
