/*
 * Checks the script language from text to playback. parseScript turns lines into hold and move
 * steps or gives one error that starts with file and line, loadScript does so for a file on disk,
 * and ScriptCursor hands the steps out in order. A caller of the cursor takes moves until there
 * are none, then takes one frame's keys, and repeats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/script.h"
#include "shell/platform.h"

namespace {

TEST(ParseScript, ReadsHoldsMovesCommentsAndBlankLines) {
    ScriptResult r = parseScript("# warm up\n"
                                 "\n"
                                 "3\n"
                                 "  2 space left   # go\r\n"
                                 "move 320 -5\n"
                                 "1 right shift enter numpad0 mouse",
                                 "s.txt");
    ASSERT_TRUE(r.ok) << r.error;
    const auto& s = r.script.steps;
    // Six lines give four steps, as the comment and the blank line leave none. The input also
    // covers indentation, a trailing comment, a CRLF ending and a last line without a newline.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, ScriptStep::Hold);
    EXPECT_EQ(s[0].count, 3);
    EXPECT_EQ(s[0].keys, 0u);
    EXPECT_EQ(s[1].count, 2);
    EXPECT_EQ(s[1].keys, scriptKeyBit(kVkSpace) | scriptKeyBit(kVkLeft));
    EXPECT_EQ(s[2].kind, ScriptStep::Move);
    EXPECT_EQ(s[2].x, 320);
    EXPECT_EQ(s[2].y, -5);
    EXPECT_EQ(s[3].keys, scriptKeyBit(kVkRight) | scriptKeyBit(kVkShift) |
                             scriptKeyBit(kVkEnter) | scriptKeyBit(kVkNumpad0) |
                             scriptKeyBit(kVkMouseLeft));
    // Seven distinct bits, and keys no script can hold have none.
    uint32_t all = 0;
    for (int vk : {kVkLeft, kVkRight, kVkSpace, kVkShift, kVkEnter, kVkNumpad0, kVkMouseLeft}) {
        // A bit already in the mask would mean two keys share it, and a script could not hold one
        // without the other.
        EXPECT_EQ(all & scriptKeyBit(vk), 0u);
        all |= scriptKeyBit(vk);
    }
    EXPECT_EQ(scriptKeyBit(38), 0u);
}

TEST(ParseScript, MalformedLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1\n2 jump\n", "s.txt:2: unknown key 'jump'"},
        {"0 space\n", "s.txt:1:"},
        {"\n\n-3\n", "s.txt:3:"},
        {"two space\n", "s.txt:1:"},
        {"5x\n", "s.txt:1:"},
        {"99999999999999999999\n", "s.txt:1:"},
        {"move 1\n", "s.txt:1: 'move' needs X and Y"},
        {"move 1 2 3\n", "s.txt:1:"},
        {"# ok\nmove a b\n", "s.txt:2:"},
        {"move 70000 1\n", "s.txt:1:"},
        {"1 SPACE\n", "s.txt:1:"},
    };
    for (const Case& c : cases) {
        ScriptResult r = parseScript(c.text, "s.txt");
        EXPECT_FALSE(r.ok) << c.text;
        // rfind from position 0 is a starts-with test, so most cases fix only the file and line
        // and leave the wording free.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        // A failed parse returns no steps at all, not even the good ones before the bad line, such
        // as the "1" in the first case.
        EXPECT_TRUE(r.script.steps.empty());
    }
    // A NUL inside a line is refused, not read as the end of it.
    ScriptResult nul = parseScript(std::string("1 space\0 left\n", 14), "n.txt");
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.error.rfind("n.txt:1:", 0), 0u) << nul.error;
}

TEST(LoadScript, UnreadableFileIsAnError) {
    ScriptResult r = loadScript("/nonexistent-plonko/none.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("/nonexistent-plonko/none.txt"), std::string::npos) << r.error;
}

TEST(ScriptCursor, WalksFramesAndMovesThenHoldsNothing) {
    ScriptResult r = parseScript("move 1 2\n2 space\nmove 3 4\nmove 5 6\n1 left\nmove 7 8\n", "s");
    ASSERT_TRUE(r.ok);
    ScriptCursor cursor(r.script);
    const uint32_t space = scriptKeyBit(kVkSpace), left = scriptKeyBit(kVkLeft);
    int32_t x = 0, y = 0;

    ASSERT_TRUE(cursor.framesLeft());
    ASSERT_TRUE(cursor.takeMove(x, y));
    // Both coordinates are single digits, so x * 10 + y checks the pair at once: 1 and 2 give 12.
    EXPECT_EQ(x * 10 + y, 12);
    EXPECT_FALSE(cursor.takeMove(x, y));
    EXPECT_EQ(cursor.takeFrame(), space);
    EXPECT_FALSE(cursor.takeMove(x, y)) << "the move comes after both Space frames";
    EXPECT_EQ(cursor.takeFrame(), space);
    ASSERT_TRUE(cursor.takeMove(x, y));
    EXPECT_EQ(x * 10 + y, 34);
    ASSERT_TRUE(cursor.takeMove(x, y));
    EXPECT_EQ(x * 10 + y, 56);
    EXPECT_TRUE(cursor.framesLeft());
    EXPECT_EQ(cursor.takeFrame(), left);
    // Only a trailing move is left: no frame of the script remains.
    EXPECT_FALSE(cursor.framesLeft());
    // framesLeft counts only frames, so a trailing move can still be taken after it turns false.
    // Past the end, takeFrame keeps returning no keys.
    ASSERT_TRUE(cursor.takeMove(x, y));
    EXPECT_EQ(x * 10 + y, 78);
    EXPECT_EQ(cursor.takeFrame(), 0u);
    EXPECT_EQ(cursor.takeFrame(), 0u);
}

}  // namespace
