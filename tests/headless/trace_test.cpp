/*
 * Checks the trace from two sides: the comma-separated text that traceHeader and traceLine build
 * for a Game, and the way a TraceWriter reports a file it can't write. Header and value line are
 * tied together by position alone, so the tests split both at the commas and look a value up under
 * the index of its name. No simulation step is run; the fields are set directly in a Game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless/trace.h"

namespace {

// Cuts at every comma and knows nothing of quotes, so it fits only lines whose message text holds
// no comma.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) out.push_back(field);
    // getline yields no field after a final comma: "a," would give one field instead of two, and
    // an empty last column would go uncounted.
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

TEST(Trace, HeaderHasEveryColumnInOrder) {
    const auto columns = split(traceHeader());
    // 12 columns for the run, 8 for the camera, 27 for each of 8 carts and 9 for each of 10 items:
    // 326 in all.
    ASSERT_EQ(columns.size(), 12u + 8u + 8u * 27u + 10u * 9u);
    const std::vector<std::string> first = {
        "frame", "gameMode", "raceClock", "messageTimer", "messageText", "selectedCourse",
        "raceOver", "playerCart", "frameLate", "loopsPerSecond", "lateFramesPerSecond", "random",
        "eyeX", "eyeY", "eyeZ", "targetX", "targetY", "targetZ", "cameraHeading", "orbitAngle",
        "c0.x"};
    EXPECT_EQ(std::vector<std::string>(columns.begin(), columns.begin() + 21), first);
    // Cart n starts at 20 + 27n and the items at 20 + 216 = 236, so c7.itemsHeld at 235 is
    // directly followed by i0.x.
    EXPECT_EQ(columns[20 + 16], "c0.speedometer");
    EXPECT_EQ(columns[20 + 26], "c0.itemsHeld");
    EXPECT_EQ(columns[20 + 27], "c1.x");
    EXPECT_EQ(columns[20 + 7 * 27 + 26], "c7.itemsHeld");
    EXPECT_EQ(columns[20 + 8 * 27], "i0.x");
    EXPECT_EQ(columns.back(), "i9.age");
}

TEST(Trace, ValuesReadBackBitForBit) {
    auto game = std::make_unique<Game>();
    game->clock.frameNumber = 17;
    game->race.gameMode = modeRace;
    game->clock.raceClock = -3;
    game->clock.messageTimer = 59;
    std::strcpy(game->clock.messageText, "FINAL LAP");
    // Above 2147483647, so printing it as a signed 32-bit number would give -294967296.
    game->sim.random.state = 4000000000u;
    game->camera.cameraEye = {0.1f, -1e-20f, 123456.789f};
    game->camera.orbitAngle = std::numeric_limits<float>::denorm_min();
    Cart& cart = game->sim.carts[7];
    cart.x = 1.0f / 3.0f;
    cart.heading = -7.123456789f;
    // 255 and -128 are ends of the unsigned and signed byte ranges; a column printed as a
    // character or with the other signedness would read back differently.
    cart.speedometer = 255;
    cart.controls = -128;
    cart.itemsHeld = 3;
    Item& item = game->sim.items[9];
    item.velY = 0.7f;
    item.life = -2;
    item.age = 4;

    const auto header = split(traceHeader());
    const auto values = split(traceLine(*game));
    ASSERT_EQ(values.size(), header.size());
    auto column = [&](const std::string& name) {
        for (size_t k = 0; k < header.size(); ++k) {
            if (header[k] == name) return values[k];
        }
        ADD_FAILURE() << "no column " << name;
        return std::string();
    };
    auto asFloat = [&](const std::string& name) { return std::strtof(column(name).c_str(), nullptr); };

    EXPECT_EQ(column("frame"), "17");
    EXPECT_EQ(column("gameMode"), "3");
    EXPECT_EQ(column("raceClock"), "-3");
    EXPECT_EQ(column("messageText"), "FINAL LAP");
    EXPECT_EQ(column("random"), "4000000000");
    EXPECT_EQ(column("c7.speedometer"), "255");
    EXPECT_EQ(column("c7.controls"), "-128");
    EXPECT_EQ(column("c7.itemsHeld"), "3");
    EXPECT_EQ(column("i9.life"), "-2");
    EXPECT_EQ(column("i9.age"), "4");
    for (auto [name, value] : {std::pair{"eyeX", 0.1f}, {"eyeY", -1e-20f}, {"eyeZ", 123456.789f},
                               {"orbitAngle", std::numeric_limits<float>::denorm_min()},
                               {"c7.x", 1.0f / 3.0f}, {"c7.heading", -7.123456789f},
                               {"i9.velY", 0.7f}}) {
        const float back = asFloat(name);
        // Comparing bytes demands the exact float, so a column printed with too few digits fails
        // even when the value is very close.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof back), 0) << name << " " << column(name);
    }
}

TEST(Trace, MessageTextThatWouldBreakTheLineIsQuoted) {
    auto game = std::make_unique<Game>();
    // Five characters and the terminator. In the line the field gains outer quotes and each inner
    // quote is doubled.
    std::memcpy(game->clock.messageText, "A,\"B\"", 6);
    const std::string line = traceLine(*game);
    EXPECT_NE(line.find(",\"A,\"\"B\"\"\","), std::string::npos) << line;
    // A buffer with no terminator is cut at its size, not read past it.
    std::memset(game->clock.messageText, 'X', sizeof game->clock.messageText);
    EXPECT_NE(traceLine(*game).find("," + std::string(kMessageTextSize, 'X') + ","),
              std::string::npos);
}

TEST(TraceWriter, ReportsAFileItCannotWrite) {
    TraceWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open("/nonexistent-plonko/dir/t.csv", error));
    EXPECT_NE(error.find("/nonexistent-plonko/dir/t.csv"), std::string::npos) << error;
    // A device that is full: the failure shows at close, not as a short trace called done.
    TraceWriter full;
    if (!full.open("/dev/full", error)) GTEST_SKIP() << "no /dev/full here";
    auto game = std::make_unique<Game>();
    // Output may be buffered, so the test asks nothing of the single writes and expects close to
    // report the error.
    for (int k = 0; k < 100; ++k) full.write(*game);
    EXPECT_FALSE(full.close(error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

}  // namespace
