/*
 * Checks the glyph, text, sheet-cell, number and picture drawing by having it draw into a
 * RecordingDevice and inspecting the recorded calls instead of rendered pixels. Most tests pass
 * the recording through screenQuads, which pairs a fan with the texture bound before it, then
 * compare corners, texture coordinates and alpha. Glyph and text drawing take only the device and
 * bind nothing, while cells, numbers and pictures also take a ShellState and look their texture up
 * by slot.
 */
#include "screen/screen_text.h"

#include <gtest/gtest.h>

#include "screen_quads.h"
#include "shell/recording_device.h"

namespace {

// Slot s holds texture 100 + s, so a bound texture names its slot.
ShellState shellWithTextures() {
    // Zeroed first, so the fields other than the textures hold the same values in every test.
    ShellState shell{};
    for (int s = 0; s < kTextureSlots; ++s) shell.textures[s] = 100 + s;
    return shell;
}

// The quad is centred on the given point and measures 12 x 22 at scale 1, so (100, 50) gives x 94
// to 106 and y 39 to 61. Alpha 130 becomes the 0x82 above white.
TEST(ScreenText, QuadIsAFanOfFourCornersInFixedOrder) {
    RecordingDevice device;
    drawGlyph(device, 100.0f, 50.0f, 'A', 1.0f, 130);
    ASSERT_EQ(device.draws().size(), 1u);
    const RecordedCall& call = *device.draws()[0];
    EXPECT_EQ(call.a, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(call.b, 2u);
    // The stride is seven 4-byte fields; screenQuads recognises screen fans by this same size.
    EXPECT_EQ(call.c, 28u);
    // 'A' is code 65: index 32, column 2 of row 2.
    const float uL = 2 * 0.05078125f, uR = 3 * 0.05078125f;
    const float vT = 2 * 0.08984375f, vB = 3 * 0.08984375f;
    // Top-left, bottom-left, bottom-right, top-right. ScreenQuad's accessors depend on this order,
    // since they read corners 0 and 2 as opposite ones.
    const ScreenVertex expected[4] = {
        {94.0f, 39.0f, 0.0f, 1.0f, 0x82FFFFFFu, uL, vT},
        {94.0f, 61.0f, 0.0f, 1.0f, 0x82FFFFFFu, uL, vB},
        {106.0f, 61.0f, 0.0f, 1.0f, 0x82FFFFFFu, uR, vB},
        {106.0f, 39.0f, 0.0f, 1.0f, 0x82FFFFFFu, uR, vT},
    };
    for (size_t k = 0; k < 4; ++k) {
        const ScreenVertex v = call.vertex<ScreenVertex>(k);
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(v.x, expected[k].x);
        EXPECT_FLOAT_EQ(v.y, expected[k].y);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, expected[k].color);
        EXPECT_FLOAT_EQ(v.u, expected[k].u);
        EXPECT_FLOAT_EQ(v.v, expected[k].v);
    }
    // Glyphs leave the texture binding to the caller.
    EXPECT_EQ(device.count(RecordedCall::SetTexture), 0u);
}

// The column and row count only when drawn is true; the undrawn cases leave them at 0.
struct GlyphCase {
    int code;
    bool drawn;
    int column, row;
};

// Has to stay in the namespace of GlyphCase, where gtest finds it by argument-dependent lookup;
// otherwise a failing case is shown as raw bytes.
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << "code " << c.code; }

class GlyphCell : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphCell, SamplesItsAtlasCellOrNothing) {
    const GlyphCase c = GetParam();
    RecordingDevice device;
    // The cast turns codes from 128 up into negative characters, 0xE9 into -23 for instance, which
    // must draw nothing rather than pick a cell before the first.
    drawGlyph(device, 0.0f, 0.0f, static_cast<int8_t>(c.code), 1.0f, 255);
    const auto quads = screenQuads(device);
    if (!c.drawn) {
        EXPECT_TRUE(quads.empty());
        return;
    }
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].v[0].u, static_cast<float>(c.column) * 0.05078125f);
    EXPECT_FLOAT_EQ(quads[0].v[2].u, static_cast<float>(c.column + 1) * 0.05078125f);
    EXPECT_FLOAT_EQ(quads[0].v[0].v, static_cast<float>(c.row) * 0.08984375f);
    EXPECT_FLOAT_EQ(quads[0].v[2].v, static_cast<float>(c.row + 1) * 0.08984375f);
}

// Cells start at code 33 and run 15 to a row: '/' is 47 - 33 = 14, the last column of row 0, and
// '~' is 93 = 6 * 15 + 3. The undrawn codes include both neighbours of that range, 32 and 127.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphCell,
    testing::Values(GlyphCase{'!', true, 0, 0},     // first cell
                    GlyphCase{'/', true, 14, 0},    // end of the first row
                    GlyphCase{'0', true, 0, 1},     // wraps to the second row
                    GlyphCase{'~', true, 3, 6},     // last cell: u 0.152..0.203, v 0.539..0.629
                    GlyphCase{' ', false, 0, 0}, GlyphCase{'\n', false, 0, 0},
                    GlyphCase{127, false, 0, 0}, GlyphCase{128, false, 0, 0},
                    GlyphCase{0xE9, false, 0, 0}, GlyphCase{255, false, 0, 0}));

// GlyphCell multiplies the cell size out itself; here the products are written as literals, 3 *
// 0.05078125 = 0.15234375 for the left edge.
TEST(ScreenText, TildeCellMatchesTheAtlasFigures) {
    RecordingDevice device;
    drawGlyph(device, 0.0f, 0.0f, '~', 1.0f, 255);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].v[0].u, 0.15234375f);
    EXPECT_FLOAT_EQ(quads[0].v[2].u, 0.203125f);
    EXPECT_FLOAT_EQ(quads[0].v[0].v, 0.5390625f);
    EXPECT_FLOAT_EQ(quads[0].v[2].v, 0.62890625f);
}

// The literal is split after \xC3 because a hex escape would otherwise take the following C as
// another digit.
TEST(ScreenText, EveryByteAdvancesThePenDrawnOrNot) {
    RecordingDevice device;
    // A, space, B, a byte of 128 and up, C: the space and the high byte leave gaps.
    drawText(device, 100.0f, 200.0f, "A B\xC3" "C", 2.0f, 255);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), 3u);
    const float expectedX[3] = {100.0f, 152.0f, 204.0f};  // pitch 26 at scale 2
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(quads[k].centreX(), expectedX[k]);
        EXPECT_FLOAT_EQ(quads[k].centreY(), 200.0f);
        EXPECT_FLOAT_EQ(quads[k].width(), 24.0f);
        EXPECT_FLOAT_EQ(quads[k].bottom() - quads[k].top(), 44.0f);
    }
    // drawText binds no texture, so screenQuads reports these quads under kNoTexture and that is
    // the handle to filter by. The steps of 52 are two pitches of 26, read back as one space each.
    const auto texts = drawnTexts(quads, kNoTexture);
    ASSERT_EQ(texts.size(), 1u);
    // Read back, the undrawn high byte is a gap like the space.
    EXPECT_EQ(texts[0].text, "A B C");

    // The device keeps accumulating calls, so the earlier text is dropped before checking that an
    // empty string records nothing.
    device.calls.clear();
    drawText(device, 0.0f, 0.0f, "", 1.0f, 255);
    EXPECT_TRUE(device.calls.empty());
}

TEST(ScreenText, CellBindsItsSlotAndCoversAQuarterOfTheSheet) {
    const ShellState shell = shellWithTextures();
    RecordingDevice device;
    drawCell(device, shell, 600.0f, 440.0f, 200, 40.0f, 4, 10);
    // The binding has to come before the fan, or the cell would be drawn from whatever texture was
    // bound earlier.
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetTexture);
    EXPECT_EQ(device.calls[0].a, 0u);
    EXPECT_EQ(device.calls[0].b, 104u);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), 1u);
    // Cell 10 is column 2 of row 2.
    EXPECT_FLOAT_EQ(quads[0].v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(quads[0].v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].v[2].v, 0.75f);
    EXPECT_FLOAT_EQ(quads[0].left(), 580.0f);
    EXPECT_FLOAT_EQ(quads[0].right(), 620.0f);
    EXPECT_FLOAT_EQ(quads[0].top(), 420.0f);
    EXPECT_FLOAT_EQ(quads[0].bottom(), 460.0f);
    EXPECT_EQ(quads[0].alpha(), 200u);
}

struct NumberCase {
    int digits;
    int value;
    std::vector<int> cells;  // left to right
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.digits << " digits of " << c.value;
}

class NumberDigits : public testing::TestWithParam<NumberCase> {};

// The given x is the centre of the last digit and the number grows to the left: with two digits
// the first sits at 560 - 40 = 520. Quads are sent left to right, the same order as the expected
// cells.
TEST_P(NumberDigits, ShowsTheLastDigitsPaddedWithZeros) {
    const NumberCase c = GetParam();
    const ShellState shell = shellWithTextures();
    RecordingDevice device;
    drawNumber(device, shell, 560, 440, 4, 255, static_cast<int8_t>(c.digits), 40, c.value);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), c.cells.size());
    for (size_t k = 0; k < quads.size(); ++k) {
        SCOPED_TRACE(k);
        const auto fromRight = static_cast<float>(quads.size() - 1 - k);
        EXPECT_FLOAT_EQ(quads[k].centreX(), 560.0f - 40.0f * fromRight);
        EXPECT_FLOAT_EQ(quads[k].centreY(), 440.0f);
        EXPECT_FLOAT_EQ(quads[k].width(), 40.0f);
        EXPECT_EQ(quads[k].texture, 104);
        EXPECT_EQ(quads[k].cell(), c.cells[k]);
    }
}

// A value too long for its field loses its leading digits, 123 in two digits showing 23, and a
// field of zero digits draws nothing. The last case is the largest 32-bit int, which fills ten
// digits without padding.
const NumberCase kNumberCases[] = {
    {2, 5, {0, 5}},   {2, 7, {0, 7}},     {2, 123, {2, 3}}, {1, 3, {3}},
    {2, 12, {1, 2}},  {3, 0, {0, 0, 0}},  {0, 7, {}},       {2, 255, {5, 5}},
    {10, 2147483647, {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
};

INSTANTIATE_TEST_SUITE_P(Values, NumberDigits, testing::ValuesIn(kNumberCases));

// Division truncates toward zero, so -15 splits into -1 and -5. In a sheet four cells wide, -1
// gives column -1, row 0, and -5 gives column -1, row -1, each worth -0.25 in texture coordinates.
TEST(ScreenText, NegativeNumberKeepsTheQuotientsSign) {
    // Not a value the game shows, but it must stay a plain quad with negative coordinates
    // (cell -5 is column -1, row -1), not a wrapped or garbage cell.
    const ShellState shell = shellWithTextures();
    RecordingDevice device;
    drawNumber(device, shell, 100, 100, 4, 255, 2, 10, -15);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].v[0].u, -0.25f);  // -1: column -1, row 0
    EXPECT_FLOAT_EQ(quads[0].v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].v[0].u, -0.25f);  // -5: column -1, row -1
    EXPECT_FLOAT_EQ(quads[1].v[0].v, -0.25f);
}

// The two corners are used in the order given, not sorted into left and right; passing the larger
// x first is what mirrors a picture.
TEST(ScreenText, PictureMapsTextureOriginOntoTheFirstCorner) {
    const ShellState shell = shellWithTextures();
    RecordingDevice device;
    drawPicture(device, shell, 635.0f, 5.0f, 515.0f, 125.0f, 80, 1);
    drawPicture(device, shell, 220.0f, 140.0f, 420.0f, 340.0f, 255, 6);
    const auto quads = screenQuads(device);
    ASSERT_EQ(quads.size(), 2u);

    // Mirrored: u = 0 at screen x 635, u = 1 at 515.
    const ScreenQuad& map = quads[0];
    EXPECT_EQ(map.texture, 101);
    EXPECT_EQ(map.alpha(), 80u);
    EXPECT_FLOAT_EQ(map.v[0].x, 635.0f);
    EXPECT_FLOAT_EQ(map.v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(map.v[2].x, 515.0f);
    EXPECT_FLOAT_EQ(map.v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(map.v[0].y, 5.0f);
    EXPECT_FLOAT_EQ(map.v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(map.v[2].y, 125.0f);
    EXPECT_FLOAT_EQ(map.v[2].v, 1.0f);

    const ScreenQuad& plain = quads[1];
    EXPECT_EQ(plain.texture, 106);
    EXPECT_FLOAT_EQ(plain.v[0].x, 220.0f);
    EXPECT_FLOAT_EQ(plain.v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(plain.v[3].x, 420.0f);
    EXPECT_FLOAT_EQ(plain.v[3].u, 1.0f);
}

// Slots 9 and -1 must still send a SetTexture call: skipping it would leave the previous texture
// bound for the quad that follows.
TEST(ScreenText, SlotOutsideTheTableBindsNoTexture) {
    const ShellState shell = shellWithTextures();
    RecordingDevice device;
    drawCell(device, shell, 0.0f, 0.0f, 255, 10.0f, 9, 0);
    drawPicture(device, shell, 0.0f, 0.0f, 1.0f, 1.0f, 255, -1);
    ASSERT_EQ(device.count(RecordedCall::SetTexture), 2u);
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::SetTexture) {
            EXPECT_EQ(c.b, static_cast<uint32_t>(kNoTexture));
        }
    }
}

}  // namespace
