/*
 * Checks the command line parser by handing parseOptions made-up argument lists and looking at the
 * OptionsResult it returns. On success the tests compare fields of r.options with the values given
 * or with the defaults; on failure they look for the offending text in the one-line r.error. The
 * tests share no state, so they can run in any order. The tables of good and bad values together
 * pin the accepted ranges, so a changed limit has to be changed here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Puts a program name first, as main() receives it, so a case lists just its own arguments. The
// pointers in argv point into args, which is a by-value parameter and lives until the return. No
// null pointer ends argv: the parser has to go by the count.
OptionsResult parse(std::vector<std::string> args) {
    std::vector<const char*> argv{"plonko"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseOptions, ReadsEveryOption) {
    // Both ways of giving a value are mixed here, "--data /d" and "--trace=t.csv". Several values
    // sit at or near a limit: the seed is the largest 32-bit number, the clock starts 47 below the
    // largest signed one, and 256 threads is the most accepted, since 257 is refused further down.
    OptionsResult r = parse({"--headless", "--data", "/d", "--seed", "4294967295", "--script",
                             "s.txt", "--nodraw", "--steps", "120", "--trace=t.csv",
                             "--clock-start", "2147483600", "--autopilot", "--screenshot",
                             "shot%d.png", "--shot-at", "1,30,900", "--scale", "3", "--resolution", "1920x1440",
                             "--record",
                             "r.rec", "--replay", "p.rec", "--timedemo", "d.rec", "--mute",
                             "--volume", "40", "--audio-out", "run.wav", "--threads", "256",
                             "--classic", "--refresh", "144"});
    ASSERT_TRUE(r.ok) << r.error;
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_TRUE(o.fixedSeed);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.scriptPath, "s.txt");
    EXPECT_TRUE(o.noDraw);
    EXPECT_TRUE(o.hasSteps);
    EXPECT_EQ(o.steps, 120);
    EXPECT_EQ(o.tracePath, "t.csv");
    EXPECT_EQ(o.clockStart, 2147483600u);
    EXPECT_TRUE(o.autopilot);
    EXPECT_EQ(o.screenshotPattern, "shot%d.png");
    EXPECT_EQ(o.shotFrames, (std::vector<int64_t>{1, 30, 900}));
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.resolutionWidth, 1920);
    EXPECT_EQ(o.resolutionHeight, 1440);
    EXPECT_EQ(o.recordPath, "r.rec");
    EXPECT_EQ(o.replayPath, "p.rec");
    EXPECT_EQ(o.timedemoPath, "d.rec");
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.volume, 40);
    EXPECT_EQ(o.audioOutPath, "run.wav");
    EXPECT_EQ(o.threads, 256);
    EXPECT_TRUE(o.classic);
    EXPECT_EQ(o.refresh, 144);
    // Nothing in this long line contains "-f", so full screen must stay off.
    EXPECT_FALSE(o.fullScreen);
}

// A number without a fraction goes to shotFrames, one with a fraction to inBetweenShots, and each
// list keeps the order given. "1,300.50,2.25,7" gives whole steps 1 and 7, then 300.5 and 2.25. A
// fraction of zeros counts as whole, and trailing zeros are dropped from the name, so "300.50" is
// named "300.5".
TEST(ParseOptions, ShotAtTakesFramesBetweenStepsWithoutChangingWholeOnes) {
    struct Case {
        const char* list;
        std::vector<int64_t> whole;
        std::vector<std::string> between;  // names
        std::vector<float> fractions;
    } cases[] = {
        {"300", {300}, {}, {}},
        {"300.5", {}, {"300.5"}, {0.5f}},
        {"300.0,300.000", {300, 300}, {}, {}},  // the step itself
        {"1,300.50,2.25,7", {1, 7}, {"300.5", "2.25"}, {0.5f, 0.25f}},
        {"9.000001", {}, {"9.000001"}, {0.000001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        OptionsResult r = parse({"--shot-at", c.list});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.shotFrames, c.whole);
        // The sizes must match before the loop indexes both lists, so this one stops the test.
        ASSERT_EQ(r.options.inBetweenShots.size(), c.between.size());
        for (size_t i = 0; i < c.between.size(); ++i) {
            EXPECT_EQ(r.options.inBetweenShots[i].name, c.between[i]);
            EXPECT_FLOAT_EQ(r.options.inBetweenShots[i].fraction, c.fractions[i]);
            // stoll stops at the point, so "300.5" reads as 300: frame is the step before the
            // picture and fraction how far past it.
            EXPECT_EQ(r.options.inBetweenShots[i].frame, std::stoll(c.between[i]));
        }
    }
    // Six decimals are the most a fraction may have: "9.000001" passes above and "3.1234567"
    // fails. "0.5" fails although it has a fraction, just as a plain 0 does. One bad entry refuses
    // the whole list, and the error quotes the list as given, "3,5.x" and not just "5.x".
    for (const char* bad : {"3.", ".5", "3.5.5", "3.-5", "3.1234567", "0.5", "3.5e1", "3,5.x"}) {
        OptionsResult r = parse({"--shot-at", bad});
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.error.find(bad), std::string::npos) << r.error;
    }
}

// An empty list still passes the program name, so this is a plain start with no arguments. A
// resolution of 0 by 0 means none was asked for, as 0x0 is refused as a value.
TEST(ParseOptions, DefaultsWithNoArguments) {
    OptionsResult r = parse({});
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.fixedSeed);
    EXPECT_EQ(r.options.clockStart, 1000000u);
    EXPECT_EQ(r.options.scale, 1);
    EXPECT_FALSE(r.options.mute);
    EXPECT_EQ(r.options.volume, 100);
    EXPECT_TRUE(r.options.audioOutPath.empty());
    EXPECT_EQ(r.options.resolutionWidth, 0);
    EXPECT_EQ(r.options.resolutionHeight, 0);
    EXPECT_EQ(r.options.threads, 0);  // the device takes one per processor available
}

// Full screen is decided by searching the text of all the arguments for "-f", not by matching one
// argument. In the late case the value alone fills 100 characters, which pushes the real "-f" out
// of the part searched.
TEST(ParseOptions, FullScreenRuleLooksAtTheJoinedText) {
    EXPECT_TRUE(parse({"-f"}).options.fullScreen);
    // A value holding "-f" counts, as the switch always worked on the raw text.
    OptionsResult inValue = parse({"--data", "/tmp/x-files"});
    ASSERT_TRUE(inValue.ok);
    EXPECT_TRUE(inValue.options.fullScreen);
    // Past the first 99 characters of the joined arguments it is not seen.
    OptionsResult late = parse({"--data", std::string(100, 'd'), "-f"});
    ASSERT_TRUE(late.ok);
    EXPECT_FALSE(late.options.fullScreen);
    EXPECT_FALSE(parse({"--headless", "--steps", "1"}).options.fullScreen);
}

// The first two cases are the smallest and the largest size. 1284x963 is no common screen mode but
// is exact, 1284 * 3 = 963 * 4 = 3852, so the rule is the ratio and not a list of modes. The X may
// be a capital.
TEST(ParseOptions, ResolutionTakesEveryFourByThreeSizeInItsRange) {
    struct Case {
        const char* value;
        int width, height;
    } cases[] = {
        {"320x240", 320, 240},   {"7680x5760", 7680, 5760}, {"640x480", 640, 480},
        {"1024x768", 1024, 768}, {"800X600", 800, 600},     {"1284x963", 1284, 963},
    };
    for (const Case& c : cases) {
        OptionsResult r = parse({std::string("--resolution=") + c.value});
        ASSERT_TRUE(r.ok) << c.value << ": " << r.error;
        EXPECT_EQ(r.options.resolutionWidth, c.width) << c.value;
        EXPECT_EQ(r.options.resolutionHeight, c.height) << c.value;
    }
}

// The text looked for is the bad value where there is one, else the option. When options depend on
// each other it is the one that is missing: "--headless" alone must name "--steps", and
// "--audio-out" without a headless run must name "--headless". The resolution
// 4294967296x3221225472 is exactly 4:3, but its width is 2 to the 32nd and would wrap to 0 in 32
// bits.
TEST(ParseOptions, RejectsBadOptionsAndValuesNamingThem) {
    struct Case {
        std::vector<std::string> args;
        const char* named;  // must appear in the error line
    } cases[] = {
        {{"--fly"}, "--fly"},
        {{"-F"}, "-F"},
        {{"--steps"}, "--steps"},
        {{"--steps", "ten"}, "ten"},
        {{"--steps", "-1"}, "-1"},
        {{"--steps", "12x"}, "12x"},
        {{"--seed", "4294967296"}, "4294967296"},
        {{"--seed", ""}, "--seed"},
        {{"--clock-start", "99999999999"}, "99999999999"},
        {{"--scale", "0"}, "--scale"},
        {{"--shot-at", "3,,4"}, "3,,4"},
        {{"--shot-at", "0"}, "--shot-at"},
        {{"--resolution"}, "--resolution"},
        {{"--resolution", "1280x720"}, "1280x720"},   // not 4:3
        {{"--resolution", "316x237"}, "316x237"},     // 4:3, below the smallest
        {{"--resolution", "7684x5763"}, "7684x5763"}, // 4:3, above the largest
        {{"--resolution", "1280"}, "1280"},
        {{"--resolution", "1280x"}, "1280x"},
        {{"--resolution", "x960"}, "x960"},
        {{"--resolution", "1280x960x1"}, "1280x960x1"},
        {{"--resolution", "+1280x960"}, "+1280x960"},
        {{"--resolution", "-1280x-960"}, "-1280x-960"},
        {{"--resolution", "0x0"}, "0x0"},
        {{"--resolution", "4294967296x3221225472"}, "4294967296x3221225472"},
        {{"--refresh", "19"}, "--refresh"},
        {{"--refresh", "501"}, "501"},
        {{"--refresh"}, "--refresh"},
        {{"--classic=1"}, "--classic"},
        {{"--nodraw=yes"}, "--nodraw"},
        {{"--version=2"}, "--version"},
        {{"--data", ""}, "--data"},
        {{"--headless"}, "--steps"},
        {{"--headless", "--trace", "t.csv"}, "--script"},
        {{"--volume", "101"}, "101"},
        {{"--volume", "-1"}, "-1"},
        {{"--volume"}, "--volume"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads", "257"}, "257"},
        {{"--threads", "two"}, "two"},
        {{"--threads"}, "--threads"},
        {{"--mute=yes"}, "--mute"},
        {{"--audio-out", "run.wav"}, "--headless"},
        {{"--headless", "--steps", "1", "--audio-out="}, "--audio-out"},
    };
    for (const Case& c : cases) {
        OptionsResult r = parse(c.args);
        // These checks don't stop the loop, so one run reports every case that fails.
        EXPECT_FALSE(r.ok) << c.named;
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

// Like --help, --version answers whatever else is on the line: the checks that need a
// complete run (headless without a way to stop) do not apply.
TEST(ParseOptions, VersionIsAnsweredWhateverElseIsAsked) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--headless", "--version"}, {"--version", "--scale", "2"}}) {
        OptionsResult r = parse(args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.options.version);
    }
    EXPECT_FALSE(parse({}).options.version);
}

// Because full screen is found by searching the raw text for "-f", an option whose name begins
// with f, such as "--fly", would switch it on by itself. The second check in the loop keeps such
// names out. The list is kept by hand: a new option is covered once it is added here.
TEST(ParseOptions, HelpListsEveryOptionAndNoneContainsMinusF) {
    OptionsResult r = parse({"--help"});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.options.help);
    const std::string usage = usageText();
    const char* options[] = {"--help",   "--data",     "--scale",     "--headless",
                             "--steps",  "--script",   "--seed",      "--trace",
                             "--nodraw", "--clock-start", "--autopilot", "--screenshot",
                             "--shot-at", "--record",  "--replay",    "--timedemo",
                             "--mute",   "--volume",   "--audio-out", "--resolution", "--threads",
                             "--classic", "--refresh", "--version", "--windowed", "--bind",
                             "--config", "--write-config", "--replace-config", "--records"};
    for (const char* name : options) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
        EXPECT_EQ(std::string(name).find("-f"), std::string::npos) << name;
    }
    EXPECT_NE(std::string(usageHint()).find("--help"), std::string::npos);
}

}  // namespace
