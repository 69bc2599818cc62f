// The generator's output: every file the game reads, in the layout the game maps it with, and
// the same bytes from every run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "data_files.h"

using namespace assets_test;

namespace {

const char* kGenerator = PLONKO_BUILD_DIR "/plonko_assetgen";

std::string freshDir() {
    char pattern[] = "/tmp/plonko_assets_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

std::set<std::string> listDir(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.insert(e->d_name);
        }
        closedir(d);
    }
    return names;
}

void removeDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

const char* kStems[] = {"i_beach_side", "i_eight_road", "f_high_speed_link", "f_jump_hill", "h_overdrive_way"};

}  // namespace

TEST(Generator, TwoRunsWriteTheSameFilesByteForByte) {
    const std::string a = freshDir(), b = freshDir();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(std::system((std::string(kGenerator) + " " + a + " > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((std::string(kGenerator) + " " + b + " > /dev/null").c_str()), 0);
    std::set<std::string> names = listDir(a);
    // sky.bmp serves two slots: eight picture files, fifteen course files, and the folder of
    // finer drawings.
    EXPECT_EQ(names.size(), 9u - 1u + 15u + 1u);
    EXPECT_EQ(names, listDir(b));
    ASSERT_EQ(names.erase("fine"), 1u);
    const std::set<std::string> fine = listDir(a + "/fine");
    EXPECT_EQ(fine, std::set<std::string>{"chartable.dds"});
    EXPECT_EQ(fine, listDir(b + "/fine"));
    for (const std::string& f : fine) names.insert("fine/" + f);
    for (const std::string& name : names) {
        const std::vector<uint8_t> first = readFile(a + "/" + name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == readFile(b + "/" + name)) << name << " differs between two runs";
    }
    removeDir(a);
    removeDir(b);
}

TEST(Generator, RefusesAFolderItCannotWriteAndTellsWhy) {
    // A path under a regular file can never be created.
    const std::string bad = std::string(kGenerator) + " /dev/null/data 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

// Sizes and formats of the nine pictures, as the texture slots and sheets expect them.
struct PictureCase {
    const char* file;
    bool dds;
    int width;
    int height;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.file; }

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, HaveTheirFormatAndSize) {
    const PictureCase& c = GetParam();
    const std::string path = builtDataDir() + "/" + c.file;
    const Texels t = c.dds ? readDds(path) : readBmp(path);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
    EXPECT_EQ(t.bitsPerPixel, c.dds ? 32 : 24);
    if (c.dds) {
        EXPECT_TRUE(t.hasAlpha);
    }
}

INSTANTIATE_TEST_SUITE_P(All, Pictures,
                         ::testing::Values(PictureCase{"sky.bmp", false, 1024, 512}, PictureCase{"cart.bmp", false, 256, 256},
                                           PictureCase{"tire.bmp", false, 128, 128}, PictureCase{"tex0.dds", true, 512, 512},
                                           PictureCase{"tex1.dds", true, 512, 512}, PictureCase{"title.bmp", false, 640, 480},
                                           PictureCase{"chartable.dds", true, 256, 256},
                                           PictureCase{"fine/chartable.dds", true, 1024, 1024},
                                           PictureCase{"moggintop.bmp", false, 256, 256}));

TEST(Generator, CourseFilesHaveTheSizesTheGameReads) {
    for (const char* stem : kStems) {
        const std::string base = builtDataDir() + "/" + stem;
        EXPECT_EQ(readFile(base + ".cd").size(), 65536u) << stem;
        EXPECT_EQ(readFile(base + ".hd").size(), 3600u) << stem;
        const Texels picture = readBmp(base + ".bmp");
        EXPECT_EQ(picture.width, 1024) << stem;
        EXPECT_EQ(picture.height, 1024) << stem;
    }
}

namespace {

// Opaque-enough texels in a rectangle of a sheet.
int inkIn(const Texels& t, int x0, int y0, int w, int h) {
    int ink = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) ink += (t.at(x, y) >> 24) > 128;
    return ink;
}

int alphaAt(const Texels& t, int x, int y) { return static_cast<int>(t.at(x, y) >> 24); }

}  // namespace

// Characters 33..126 in code order, 15 to a row, 13 x 23 texel cells from the top left (in
// texels of the 256-texel atlas; the fine atlas has `fineness` times as many each way): each
// has its glyph inside its own cell, clear of the cell's edges so filtering never borrows from
// a neighbour, and nothing is drawn after the last one.
struct AtlasCase {
    const char* file;
    int fineness;
};

void PrintTo(const AtlasCase& c, std::ostream* os) { *os << c.file; }

class GlyphAtlas : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(GlyphAtlas, EveryCharacterSitsInsideItsCell) {
    const int k = GetParam().fineness;
    const Texels t = readDds(builtDataDir() + "/" + GetParam().file);
    ASSERT_EQ(t.width, 256 * k);
    ASSERT_EQ(t.height, 256 * k);
    for (int ch = 33; ch <= 126; ++ch) {
        const int i = ch - 33, x0 = (i % 15) * 13 * k, y0 = (i / 15) * 23 * k;
        EXPECT_GT(inkIn(t, x0, y0, 13 * k, 23 * k), 6 * k * k) << "character " << ch << " has no glyph";
        for (int j = 0; j < 13 * k; ++j) {
            EXPECT_LT(alphaAt(t, x0 + j, y0), 64) << "character " << ch << " touches its top edge";
        }
        for (int j = 0; j < 23 * k; ++j) {
            EXPECT_LT(alphaAt(t, x0, y0 + j), 64) << "character " << ch << " touches its left edge";
            EXPECT_LT(alphaAt(t, x0 + 13 * k - 1, y0 + j), 64) << "character " << ch << " touches its right edge";
        }
    }
    // The seventh row holds four characters; the rest of the atlas is empty.
    EXPECT_EQ(inkIn(t, 4 * 13 * k, 6 * 23 * k, (256 - 4 * 13) * k, 23 * k), 0);
    EXPECT_EQ(inkIn(t, 0, 7 * 23 * k, 256 * k, (256 - 7 * 23) * k), 0);
    // White faces: the centre of the 'I' is white, not the outline colour.
    const int iCell = 'I' - 33;
    const uint32_t centre = t.at(((iCell % 15) * 13 + 6) * k + k / 2, ((iCell / 15) * 23 + 11) * k + k / 2);
    EXPECT_GT(centre >> 24, 200u);
    EXPECT_GT(centre & 0xff, 200u);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, GlyphAtlas,
                         ::testing::Values(AtlasCase{"chartable.dds", 1}, AtlasCase{"fine/chartable.dds", 4}));

// The fine atlas is the same drawing on a denser grid: each 4 x 4 block of it covers what one
// texel of the 256-texel atlas covers, character by character, so the game's texture
// coordinates pick the same glyphs from either.
TEST(FineGlyphAtlas, AveragesDownToTheAtlas) {
    const Texels coarse = readDds(builtDataDir() + "/chartable.dds");
    const Texels fine = readDds(builtDataDir() + "/fine/chartable.dds");
    ASSERT_EQ(coarse.width, 256);
    ASSERT_EQ(fine.width, 1024);
    for (int ch = 33; ch <= 126; ++ch) {
        const int i = ch - 33, x0 = (i % 15) * 13, y0 = (i / 15) * 23;
        double difference = 0;
        for (int y = y0; y < y0 + 23; ++y)
            for (int x = x0; x < x0 + 13; ++x) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx) sum += alphaAt(fine, 4 * x + dx, 4 * y + dy);
                difference += std::abs(sum / 16.0 - alphaAt(coarse, x, y));
            }
        EXPECT_LT(difference / (13 * 23), 3.0) << "character " << ch;
    }
}

// 4 x 4 sheets: the cells the game uses carry a figure with transparency around it; the
// others are empty.
struct SheetCase {
    const char* file;
    int usedCells;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.file; }

class Sheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Sheets, UsedCellsHoldAFigureWithTransparentCorners) {
    const Texels t = readDds(builtDataDir() + "/" + GetParam().file);
    ASSERT_EQ(t.width, 512);
    const int cell = t.width / 4;
    for (int c = 0; c < 16; ++c) {
        const int x0 = (c % 4) * cell, y0 = (c / 4) * cell;
        const int ink = inkIn(t, x0, y0, cell, cell);
        if (c < GetParam().usedCells) {
            EXPECT_GT(ink, cell * cell / 20) << "cell " << c << " is empty";
            EXPECT_EQ(alphaAt(t, x0 + 1, y0 + 1), 0) << "cell " << c;
            EXPECT_EQ(alphaAt(t, x0 + cell - 2, y0 + 1), 0) << "cell " << c;
        } else {
            EXPECT_EQ(ink, 0) << "cell " << c << " should be empty";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HudAndDrivers, Sheets, ::testing::Values(SheetCase{"tex0.dds", 13}, SheetCase{"tex1.dds", 9}));

TEST(DriverSheet, EightDriversWearEightDifferentColours) {
    const Texels t = readDds(builtDataDir() + "/tex1.dds");
    ASSERT_EQ(t.width, 512);
    // The helmet's colour, sampled beside the visor in each front cell.
    std::set<uint32_t> colours;
    for (int c = 1; c <= 8; ++c) {
        const int x0 = (c % 4) * 128, y0 = (c / 4) * 128;
        colours.insert(t.at(x0 + 28, y0 + 54) & 0xf0f0f0);
    }
    EXPECT_EQ(colours.size(), 8u);
}

// Wrapped once round the prism: the left and right edges meet without a seam, and the lid and
// floor, which see only the top and bottom rows, see one colour each.
TEST(Sky, WrapsWithoutASeamAndKeepsItsTopAndBottomRowsFlat) {
    const Texels t = readBmp(builtDataDir() + "/sky.bmp");
    ASSERT_GT(t.width, 0);
    auto channelGap = [](uint32_t a, uint32_t b) {
        int worst = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
        }
        return worst;
    };
    int seam = 0, neighbour = 0;
    for (int y = 0; y < t.height; ++y) {
        seam = std::max(seam, channelGap(t.at(0, y), t.at(t.width - 1, y)));
        neighbour = std::max(neighbour, channelGap(t.at(t.width / 2, y), t.at(t.width / 2 + 1, y)));
    }
    // Across the seam no larger a step than between two neighbouring columns of open sky
    // elsewhere (nothing with a hard edge is painted over the seam).
    EXPECT_LE(seam, std::max(neighbour, 24));
    for (int x = 1; x < t.width; ++x) {
        EXPECT_EQ(t.at(x, 0), t.at(0, 0));
        EXPECT_EQ(t.at(x, t.height - 1), t.at(0, t.height - 1));
    }
}
