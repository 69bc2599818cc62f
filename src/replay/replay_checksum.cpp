// Field-by-field checksums of the Game. When a field is added to any part of the state, add
// it here too, or a replay will not notice when that field goes its own way.
#include "replay/replay_checksum.h"

#include <zlib.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

class PartHasher {
public:
    void begin() {
        buffer_.clear();
        crc_ = crc32(0L, Z_NULL, 0);
    }

    template <typename T>
    void add(T value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
                     std::conditional_t<sizeof(T) == 2, uint16_t,
                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        static_assert(sizeof(Bits) == sizeof(T));
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);  // floats by their exact bit pattern
        for (size_t i = 0; i < sizeof bits; ++i)
            buffer_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(bits) >> (8 * i)));
    }

    void add(const Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }

    // Byte arrays have no padding and no byte order: straight into the CRC.
    void addBytes(const uint8_t* data, size_t size) {
        flush();
        crc_ = crc32(crc_, data, static_cast<uInt>(size));
    }

    uint32_t end() {
        flush();
        return static_cast<uint32_t>(crc_);
    }

private:
    void flush() {
        if (buffer_.empty()) return;
        crc_ = crc32(crc_, buffer_.data(), static_cast<uInt>(buffer_.size()));
        buffer_.clear();
    }

    std::vector<uint8_t> buffer_;
    uLong crc_ = 0;
};

void hashCart(PartHasher& h, const Cart& c) {
    for (float f : {c.x, c.y, c.z, c.pitch, c.heading, c.roll, c.prevX, c.prevY, c.prevZ,
                    c.prevHeading, c.velX, c.velY, c.velZ, c.yawRate, c.wheelSpin, c.speed})
        h.add(f);
    h.add(c.speedometer);
    for (int8_t v : {c.drifting, c.skidCount, c.onGround, c.active, c.driver, c.controls,
                     c.nextSector, c.passes, c.rank, c.itemsHeld})
        h.add(v);
}

void hashItem(PartHasher& h, const Item& i) {
    for (float f : {i.x, i.y, i.z, i.heading, i.velY}) h.add(f);
    h.add(i.armed);
    h.add(i.frozen);
    h.add(i.life);
    h.add(i.age);
}

void hashJoy(PartHasher& h, const JoyState& j) {
    for (int32_t a : {j.lX, j.lY, j.lZ, j.lRx, j.lRy, j.lRz, j.rglSlider[0], j.rglSlider[1]})
        h.add(a);
    for (uint32_t p : j.rgdwPOV) h.add(p);
    h.addBytes(j.rgbButtons, sizeof j.rgbButtons);
}

}  // namespace

void checksumGame(const Game& game, ReplayFrameCheck& check) {
    PartHasher h;
    check.frameNumber = game.clock.frameNumber;

    // Only what the race can observe. Full screen, the texture handles and the data folder
    // describe the machine the race ran on: the same race replays in a window or headless,
    // full screen or not, through a device that hands out different handles.
    h.begin();
    h.add(game.shell.quitRequested);
    h.add(game.shell.mouseX);
    h.add(game.shell.mouseY);
    h.add(game.shell.controllerPresent);
    check.parts[partShell] = h.end();

    const FrameClock& c = game.clock;
    h.begin();
    h.add(c.resetRequested);
    h.add(c.frameLate);
    h.add(c.lastFrameTick);
    h.add(c.lateFrames);
    h.add(c.loopCount);
    h.add(c.lastSecond);
    h.add(c.loopsPerSecond);
    h.add(c.lateFramesPerSecond);
    h.add(c.raceClock);
    h.add(c.clockStamp);
    h.add(c.messageTimer);
    h.addBytes(reinterpret_cast<const uint8_t*>(c.messageText), sizeof c.messageText);
    h.add(c.frameNumber);
    check.parts[partClock] = h.end();

    const InputState& in = game.input;
    h.begin();
    for (KeyState k : {in.keyLeft, in.keyRight, in.keySpace, in.keyShift, in.keyEnter,
                       in.keyNumpad0, in.keyMouseLeft})
        h.add(k);
    hashJoy(h, in.joyState);
    check.parts[partInput] = h.end();

    const RaceFlow& r = game.race;
    h.begin();
    for (int32_t v : {r.gameMode, r.selectedCourse, r.finishTime, r.finishRank, r.raceOver}) h.add(v);
    check.parts[partRace] = h.end();

    h.begin();
    h.addBytes(game.course.courseMap, sizeof game.course.courseMap);
    h.addBytes(game.course.heightGrid, sizeof game.course.heightGrid);
    check.parts[partCourse] = h.end();

    h.begin();
    for (const Cart& cart : game.sim.carts) hashCart(h, cart);
    h.add(game.sim.playerCart);
    check.parts[partCarts] = h.end();

    h.begin();
    for (const Item& item : game.sim.items) hashItem(h, item);
    check.parts[partItems] = h.end();

    h.begin();
    h.add(game.sim.random.state);
    check.parts[partRandom] = h.end();

    const CameraState& cam = game.camera;
    h.begin();
    h.add(cam.cameraHeading);
    h.add(cam.cameraTarget);
    h.add(cam.cameraEye);
    h.add(cam.orbitAngle);
    check.parts[partCamera] = h.end();

    h.begin();
    h.add(game.tweaks.autopilot);
    h.add(game.tweaks.fixedSeed);
    h.add(game.tweaks.seed);
    check.parts[partTweaks] = h.end();
}
