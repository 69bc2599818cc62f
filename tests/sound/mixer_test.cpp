// The synthesised bank, the mixer and the ring between the game and the audio thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "sound/game_sound.h"
#include "sound/mixer.h"
#include "sound/sound_bank.h"
#include "sound/spsc_ring.h"
#include "sound/signal.h"

using namespace soundtest;

namespace {

constexpr int kRate = 44100;

const SoundBank& bank() {
    static const SoundBank b = synthesizeSounds(kRate);
    return b;
}

std::vector<int16_t> renderFor(Mixer& mixer, int frames, float master = 1.0f) {
    std::vector<int16_t> out(static_cast<size_t>(2 * frames));
    // In pieces, as the audio callback asks for it.
    for (int at = 0; at < frames; at += 512) {
        const int n = std::min(512, frames - at);
        mixer.render(out.data() + 2 * at, n, master);
    }
    return out;
}

SoundMessage engineAt(int cart, float hz, Placement gain) {
    SoundMessage m{};
    m.kind = MessageKind::cart;
    m.index = static_cast<uint8_t>(cart);
    m.cart.engineHz = hz;
    m.cart.engine = gain;
    return m;
}

SoundMessage play(Clip clip, Placement gain) {
    SoundMessage m{};
    m.kind = MessageKind::play;
    m.index = static_cast<uint8_t>(clip);
    m.gain = gain;
    return m;
}

double clipPeak(const std::vector<float>& v) {
    double p = 0.0;
    for (float s : v) p = std::fmax(p, std::fabs(static_cast<double>(s)));
    return p;
}

TEST(SoundBank, EverySoundIsThereAndPeaksAtExactlyOne) {
    const SoundBank& b = bank();
    EXPECT_EQ(b.sampleRate, kRate);
    for (int c = 0; c < kClipCount; ++c) {
        ASSERT_GT(b.clips[c].size(), static_cast<size_t>(kRate / 50)) << "clip " << c;
        EXPECT_LE(b.clips[c].size(), static_cast<size_t>(kRate)) << "clip " << c;
        EXPECT_DOUBLE_EQ(clipPeak(b.clips[c]), 1.0) << "clip " << c;
        // Clips start and end near silence: no click when they come and go.
        EXPECT_LT(std::fabs(b.clips[c].front()), 0.05f) << "clip " << c;
        EXPECT_LT(std::fabs(b.clips[c].back()), 0.05f) << "clip " << c;
    }
    for (int l = 0; l < kLoopCount; ++l) {
        const std::vector<float>& loop = b.loops[l];
        ASSERT_GT(loop.size(), static_cast<size_t>(kRate / 4)) << "loop " << l;
        EXPECT_DOUBLE_EQ(clipPeak(loop), 1.0) << "loop " << l;
        // Seamless: the step from the last sample back to the first is no bigger than the
        // loop's typical step from one sample to the next.
        double typical = 0.0;
        for (size_t i = 1; i < loop.size(); ++i) typical = std::fmax(typical, std::fabs(loop[i] - loop[i - 1]));
        EXPECT_LE(std::fabs(loop.front() - loop.back()), typical) << "loop " << l;
    }
    ASSERT_EQ(b.engineCycle.size(), static_cast<size_t>(kEngineTableSize));
    EXPECT_DOUBLE_EQ(clipPeak(b.engineCycle), 1.0);
}

TEST(SoundBank, EngineCycleCrossesZeroTwiceSoItsPitchCanBeCounted) {
    const std::vector<float>& cycle = bank().engineCycle;
    int changes = 0;
    for (size_t i = 0; i < cycle.size(); ++i) {
        const float a = cycle[i], b = cycle[(i + 1) % cycle.size()];
        if ((a < 0.0f) != (b < 0.0f)) ++changes;
    }
    EXPECT_EQ(changes, 2);
}

TEST(SoundBank, SameRateSameSamplesAndBeepsAtTheirPitches) {
    const SoundBank again = synthesizeSounds(kRate);
    for (int c = 0; c < kClipCount; ++c) EXPECT_EQ(again.clips[c], bank().clips[c]) << c;
    for (int l = 0; l < kLoopCount; ++l) EXPECT_EQ(again.loops[l], bank().loops[l]) << l;

    struct Case {
        Clip clip;
        double hz;
    };
    for (const Case& c : {Case{Clip::countdownBeep, kBeepHz}, Case{Clip::startBeep, kStartBeepHz}}) {
        const std::vector<float>& clip = bank().clips[static_cast<int>(c.clip)];
        const std::vector<double> x(clip.begin(), clip.end());
        EXPECT_NEAR(strongestHz(x, kRate, 200.0, 4000.0), c.hz, 2.0);
    }
    // The other rate the window may get: the same sounds, as long.
    const SoundBank b48 = synthesizeSounds(48000);
    const std::vector<float>& beep48 = b48.clips[static_cast<int>(Clip::countdownBeep)];
    EXPECT_NEAR(strongestHz(std::vector<double>(beep48.begin(), beep48.end()), 48000, 200, 4000),
                kBeepHz, 2.0);
}

TEST(Mixer, SilentUntilToldAndSilentWhenTheMasterIsZero) {
    Mixer quiet(bank());
    EXPECT_EQ(peakOf(renderFor(quiet, 4096)), 0);

    Mixer muted(bank());
    muted.apply(engineAt(0, 110.0f, {0.5f, 0.5f}));
    muted.apply(play(Clip::itemHit, {0.6f, 0.6f}));
    EXPECT_EQ(peakOf(renderFor(muted, 8192, 0.0f)), 0);
}

TEST(Mixer, EnginePitchFollowsItsHertzOverTwoOctaves) {
    struct Case {
        float hz;
    };
    for (Case c : {Case{55.0f}, Case{110.0f}, Case{220.0f}}) {
        Mixer mixer(bank());
        mixer.apply(engineAt(3, c.hz, {0.4f, 0.4f}));
        const auto out = renderFor(mixer, kRate);
        const double measured = risingCrossingsHz(channelOf(out, 0, 2000, kRate - 2000), kRate);
        // The firing jitter wanders by a percent or two.
        EXPECT_NEAR(measured, c.hz, c.hz * 0.04) << c.hz;
    }
}

TEST(Mixer, PlacementPutsASoundInItsChannel) {
    Mixer mixer(bank());
    mixer.apply(engineAt(1, 80.0f, {0.0f, 0.5f}));
    mixer.apply(play(Clip::knock, {0.5f, 0.0f}));
    const auto out = renderFor(mixer, 4096);
    const auto left = channelOf(out, 0, 0, 4096);
    const auto right = channelOf(out, 1, 0, 4096);
    // The knock alone on the left, the engine alone on the right.
    EXPECT_GT(powerAt(left, kRate, 190.0), 100.0 * powerAt(left, kRate, 80.0));
    EXPECT_GT(powerAt(right, kRate, 80.0), 100.0 * powerAt(right, kRate, 190.0));
}

TEST(Mixer, AClipPlaysSampleForSampleAfterItsFadeIn) {
    Mixer mixer(bank());
    mixer.apply(play(Clip::countdownBeep, {0.5f, 0.25f}));
    const auto out = renderFor(mixer, 2000);
    const std::vector<float>& beep = bank().clips[static_cast<int>(Clip::countdownBeep)];
    for (size_t i = 100; i < 2000; i += 97) {
        EXPECT_NEAR(out[2 * i], beep[i] * 0.5f * 32767.0f, 1.0) << i;
        EXPECT_NEAR(out[2 * i + 1], beep[i] * 0.25f * 32767.0f, 1.0) << i;
    }
    // And it ends: after its length nothing is left.
    const auto after = renderFor(mixer, 2 * kRate);
    EXPECT_EQ(peakOf(std::vector<int16_t>(after.begin() + 2 * (kRate / 2), after.end())), 0);
}

TEST(Mixer, EverythingAtOnceAtFullGainStillKeepsHeadroom) {
    Mixer mixer(bank());
    for (int i = 0; i < kCartCount; ++i) {
        SoundMessage m = engineAt(i, 60.0f + 20.0f * i, {1.0f, 1.0f});
        m.cart.skid = {1.0f, 1.0f};
        m.cart.rumble = {1.0f, 1.0f};
        mixer.apply(m);
    }
    // More one-shots than voices: the oldest give way, nothing breaks.
    for (int k = 0; k < kOneShotVoices + 4; ++k) {
        mixer.apply(play(static_cast<Clip>(k % kClipCount), {1.0f, 1.0f}));
    }
    const auto out = renderFor(mixer, kRate);
    const int peak = peakOf(out);
    EXPECT_GT(peak, 10000);
    EXPECT_LE(peak, static_cast<int>(kHeadroom * 32767.0f) + 1);
}

TEST(GameSound, VolumeScalesAndMuteSilences) {
    auto run = [](int volume, bool muted) {
        GameSound sound(kRate);
        sound.setVolume(volume);
        sound.setMuted(muted);
        auto game = std::make_unique<Game>();
        game->race.gameMode = modeCountdown;
        game->sim.carts[0].active = 1;
        game->sim.carts[0].speed = 0.1f;
        sound.afterStep(*game);
        std::vector<int16_t> out(2 * 8192);
        sound.render(out.data(), 8192);
        return out;
    };
    const auto full = run(100, false);
    const auto half = run(50, false);
    EXPECT_GT(peakOf(full), 3000);
    for (size_t i = 0; i < full.size(); i += 31) EXPECT_NEAR(half[i], full[i] / 2.0, 1.0) << i;
    EXPECT_EQ(peakOf(run(100, true)), 0);
    EXPECT_EQ(peakOf(run(0, false)), 0);
    // Out of range is clamped, not wrapped.
    GameSound clamp(kRate);
    clamp.setVolume(250);
    EXPECT_EQ(clamp.volume(), 100);
    clamp.setVolume(-3);
    EXPECT_EQ(clamp.volume(), 0);
}

TEST(GameSound, ManyStepsWithNobodyListeningOnlyLoseMessages) {
    GameSound sound(kRate);
    auto game = std::make_unique<Game>();
    game->race.gameMode = modeRace;
    for (int i = 0; i < kCartCount; ++i) game->sim.carts[i].active = 1;
    // Far more than the ring holds, as when the audio device stalls.
    for (int k = 0; k < 1000; ++k) sound.afterStep(*game);
    std::vector<int16_t> out(2 * 4096);
    sound.render(out.data(), 4096);
    sound.afterStep(*game);
    sound.render(out.data(), 4096);
    EXPECT_GT(peakOf(out), 0);
}

// The player's engine sits in front whatever the camera does; another cart's engine comes
// from its side of the view.
TEST(GameSound, ThePlayersEngineIsInFrontAndAnotherComesFromItsSide) {
    struct Case {
        const char* name;
        float otherX;  // the other cart beside the camera, which looks along +z
        int louder;    // the channel its engine must be louder in
    };
    for (const Case c : {Case{"right", 3.0f, 1}, Case{"left", -3.0f, 0}}) {
        GameSound sound(kRate);
        auto game = std::make_unique<Game>();
        game->race.gameMode = modeRace;
        game->camera.cameraEye = {0.0f, 0.5f, 0.0f};
        game->camera.cameraTarget = {0.0f, 0.3f, 1.0f};
        Cart& player = game->sim.carts[0];
        player.active = 1;
        // Off to the left of the camera: a placed engine would be heard on the left.
        player.x = -2.0f;
        player.z = 1.0f;
        Cart& other = game->sim.carts[1];
        other.active = 1;
        other.speed = 0.2f;
        other.x = c.otherX;
        other.z = 1.0f;
        sound.afterStep(*game);
        std::vector<int16_t> out(2 * kRate / 2);
        sound.render(out.data(), kRate / 2);
        const auto left = channelOf(out, 0, 4000, kRate / 2 - 4000);
        const auto right = channelOf(out, 1, 4000, kRate / 2 - 4000);
        const double playerHz = kEngineIdleHz * (1.0 - 0.04);
        const double otherHz = kEngineTopHz * (1.0 + 0.04 * (1 - 3.5) / 3.5);
        EXPECT_NEAR(powerAt(left, kRate, playerHz) / powerAt(right, kRate, playerHz), 1.0, 0.1)
            << c.name;
        const double l = powerAt(left, kRate, otherHz), r = powerAt(right, kRate, otherHz);
        EXPECT_GT(c.louder == 1 ? r / l : l / r, 4.0) << c.name;
    }
}

// A front end that draws the world between steps hands in the positions it drew: the voices
// follow those, the one-shots of the step keep the step's own.
TEST(GameSound, VoicesFollowThePositionsHandedIn) {
    auto game = std::make_unique<Game>();
    game->race.gameMode = modeRace;
    game->camera.cameraEye = {0.0f, 0.5f, 0.0f};
    game->camera.cameraTarget = {0.0f, 0.3f, 1.0f};
    Cart& other = game->sim.carts[1];
    other.active = 1;
    other.x = -3.0f;  // left of the camera in the step
    other.z = 1.0f;
    SoundPositions drawn = soundPositionsOf(*game);
    drawn.carts[1].x = 3.0f;  // right of it in the picture
    struct Case {
        const char* name;
        const SoundPositions* at;
        bool rightLouder;
    };
    for (const Case c : {Case{"the step's own", nullptr, false}, Case{"the picture's", &drawn, true}}) {
        GameSound sound(kRate);
        sound.afterStep(*game, c.at);
        std::vector<int16_t> out(2 * 8192);
        sound.render(out.data(), 8192);
        double left = 0, right = 0;
        for (size_t i = 4000; i < 8192; ++i) {
            left += std::abs(out[2 * i]);
            right += std::abs(out[2 * i + 1]);
        }
        EXPECT_EQ(right > 2.0 * left, c.rightLouder) << c.name;
        EXPECT_EQ(left > 2.0 * right, !c.rightLouder) << c.name;
    }
}

// The loudest scene the game can make: the whole field around the camera at top speed,
// sliding over rough ground, landing, knocking together and struck by every item at once,
// again and again.
TEST(GameSound, ACrowdAroundTheCameraDoesNotClip) {
    GameSound sound(kRate);
    auto game = std::make_unique<Game>();
    game->camera.cameraEye = {0.0f, 0.5f, 0.0f};
    game->camera.cameraTarget = {0.0f, 0.3f, 1.0f};
    for (uint8_t& cell : game->course.courseMap) cell = 1;
    game->race.gameMode = modeRace;
    std::vector<int16_t> out(2 * 1323), all;
    for (int step = 0; step < 120; ++step) {
        const bool odd = step % 2 == 1;
        for (int i = 0; i < kCartCount; ++i) {
            Cart& c = game->sim.carts[i];
            c.active = 1;
            c.speed = 0.2f;
            c.drifting = 1;
            c.velX = 0.15f;
            // Every other step all together (a knock) and on the ground after a flight.
            c.x = odd ? 0.01f * i : 0.3f * (i - 3.5f);
            c.z = 0.3f;
            c.onGround = step % 6 == 5 ? 1 : (odd ? 1 : 0);
        }
        for (int k = 0; k < kItemCount; ++k) {
            Item& item = game->sim.items[k];
            item.x = 0.05f * k;
            item.z = 0.4f;
            item.armed = odd ? 0 : 1;
            item.life = odd ? 14 : 60;
        }
        sound.afterStep(*game);
        sound.render(out.data(), 1323);
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_GT(peakOf(all), 15000);
    EXPECT_LT(peakOf(all), 32767);
}

TEST(SpscRing, FirstInFirstOutAcrossTheWrapAndFullRefuses) {
    SpscRing<int, 8> ring;
    int v = 0;
    EXPECT_FALSE(ring.pop(v));
    int next = 0, expected = 0;
    for (int round = 0; round < 5; ++round) {
        while (ring.push(next)) ++next;
        EXPECT_EQ(next - expected, 8) << "a full ring holds exactly its capacity";
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(ring.pop(v));
            EXPECT_EQ(v, expected++);
        }
    }
}

TEST(SpscRing, TwoThreadsSeeEveryMessageInOrder) {
    SpscRing<SoundMessage, 64> ring;
    constexpr int kMessages = 200000;
    std::thread producer([&ring] {
        for (int k = 0; k < kMessages;) {
            SoundMessage m{};
            m.cart.engineHz = static_cast<float>(k);
            m.index = static_cast<uint8_t>(k & 0xff);
            if (ring.push(m)) ++k;
        }
    });
    int received = 0;
    bool inOrder = true;
    SoundMessage m;
    while (received < kMessages) {
        if (!ring.pop(m)) continue;
        inOrder = inOrder && m.cart.engineHz == static_cast<float>(received) &&
                  m.index == static_cast<uint8_t>(received & 0xff);
        ++received;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(ring.pop(m));
}

}  // namespace
