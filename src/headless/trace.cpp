// Writing the CSV trace. Column order is a file format: later tools and tests read columns
// by name, but keep the order stable anyway.
#include "headless/trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace {

// The order here must match traceLine: sixteen floats from x to speed, then speedometer, then ten
// small integers from drifting to itemsHeld, 16 + 1 + 10 = 27.
constexpr const char* kCartFields[] = {
    "x",       "y",         "z",        "pitch",      "heading", "roll",    "prevX",
    "prevY",   "prevZ",     "prevHeading", "velX",    "velY",    "velZ",    "yawRate",
    "wheelSpin", "speed",   "speedometer", "drifting", "skidCount", "onGround", "active",
    "driver",  "controls",  "nextSector", "passes",   "rank",    "itemsHeld",
};
// Catches a name added or dropped here, but not a value added, dropped or reordered in traceLine;
// change both together.
static_assert(std::size(kCartFields) == 27);

// Same pairing with traceLine: five floats, then four integers.
constexpr const char* kItemFields[] = {
    "x", "y", "z", "heading", "velY", "armed", "frozen", "life", "age",
};
static_assert(std::size(kItemFields) == 9);

// Builds one CSV row: each typed method formats its value and hands it to field(), which places
// the commas.
class Line {
public:
    void integer(int64_t v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%" PRId64, v);
        field(buffer);
    }
    void real(float v) {
        char buffer[40];
        // Nine significant digits are enough to tell any two floats apart: 0.1f is written as
        // 0.100000001 and reads back as the same float.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
        field(buffer);
    }
    // Message texts are plain words, but the buffer is the game's and could hold anything:
    // quote it the CSV way when it would break the line.
    void text(const char* s, size_t maxLength) {
        // strnlen stops at the buffer's end, so a text that fills it without a terminator is not
        // read past.
        std::string value(s, strnlen(s, maxLength));
        if (value.find_first_of(",\"\n\r") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : value) {
                // A quote inside a quoted field is doubled: say "go" becomes "say ""go""".
                if (c == '"') quoted += '"';
                quoted += c;
            }
            quoted += '"';
            value = quoted;
        }
        field(value.c_str());
    }
    // Moves the row out and leaves first_ as it was, so a Line serves for one row only.
    std::string take() { return std::move(out_); }

private:
    void field(const char* s) {
        // A flag rather than a test for an empty out_, so that an empty first field would still
        // get its comma.
        if (!first_) out_ += ',';
        first_ = false;
        out_ += s;
    }
    std::string out_;
    bool first_ = true;
};

}  // namespace

std::string traceHeader() {
    std::string h =
        "frame,gameMode,raceClock,messageTimer,messageText,selectedCourse,raceOver,playerCart,"
        "frameLate,loopsPerSecond,lateFramesPerSecond,random,"
        "eyeX,eyeY,eyeZ,targetX,targetY,targetZ,cameraHeading,orbitAngle";
    // Columns are named by slot, such as c0.x or i3.life, after the twenty fixed ones.
    for (int k = 0; k < kCartCount; ++k) {
        for (const char* f : kCartFields) h += ",c" + std::to_string(k) + "." + f;
    }
    for (int j = 0; j < kItemCount; ++j) {
        for (const char* f : kItemFields) h += ",i" + std::to_string(j) + "." + f;
    }
    return h;
}

// Values go out in exactly the order of traceHeader's names. Every cart and item slot is written,
// in use or not, so each row has the same number of columns.
std::string traceLine(const Game& game) {
    Line line;
    const FrameClock& clock = game.clock;
    line.integer(clock.frameNumber);
    line.integer(game.race.gameMode);
    line.integer(clock.raceClock);
    line.integer(clock.messageTimer);
    line.text(clock.messageText, sizeof clock.messageText);
    line.integer(game.race.selectedCourse);
    line.integer(game.race.raceOver);
    line.integer(game.sim.playerCart);
    line.integer(clock.frameLate);
    line.integer(clock.loopsPerSecond);
    line.integer(clock.lateFramesPerSecond);
    line.integer(game.sim.random.state);

    const CameraState& camera = game.camera;
    line.real(camera.cameraEye.x);
    line.real(camera.cameraEye.y);
    line.real(camera.cameraEye.z);
    line.real(camera.cameraTarget.x);
    line.real(camera.cameraTarget.y);
    line.real(camera.cameraTarget.z);
    line.real(camera.cameraHeading);
    line.real(camera.orbitAngle);

    for (const Cart& c : game.sim.carts) {
        // A braced list needs a single element type, so the floats and the small integers take
        // separate loops, with speedometer between them as in kCartFields.
        for (float v : {c.x, c.y, c.z, c.pitch, c.heading, c.roll, c.prevX, c.prevY, c.prevZ,
                        c.prevHeading, c.velX, c.velY, c.velZ, c.yawRate, c.wheelSpin, c.speed}) {
            line.real(v);
        }
        line.integer(c.speedometer);
        for (int8_t v : {c.drifting, c.skidCount, c.onGround, c.active, c.driver, c.controls,
                         c.nextSector, c.passes, c.rank, c.itemsHeld}) {
            line.integer(v);
        }
    }
    for (const Item& item : game.sim.items) {
        for (float v : {item.x, item.y, item.z, item.heading, item.velY}) line.real(v);
        line.integer(item.armed);
        line.integer(item.frozen);
        line.integer(item.life);
        line.integer(item.age);
    }
    return line.take();
}

// Closes a file left open but reports nothing; only close() tells the caller about a failed write.
TraceWriter::~TraceWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

// False only when the file cannot be opened. A failed header write is kept in errorNumber_ and
// comes out in close().
bool TraceWriter::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write trace " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    const std::string header = traceHeader();
    if (std::fprintf(file_, "%s\n", header.c_str()) < 0 && errorNumber_ == 0) {
        // EIO stands in when errno is 0, because a zero errorNumber_ means no failure.
        errorNumber_ = errno != 0 ? errno : EIO;
    }
    return true;
}

void TraceWriter::write(const Game& game) {
    // Without an open file this does nothing.
    if (file_ == nullptr) return;
    const std::string line = traceLine(game);
    if (std::fprintf(file_, "%s\n", line.c_str()) < 0 && errorNumber_ == 0) {
        errorNumber_ = errno != 0 ? errno : EIO;
    }
}

bool TraceWriter::close(std::string& error) {
    if (file_ == nullptr) return true;
    // Output is buffered, so a full disk may show up only at this flush or at the fclose.
    if (std::fflush(file_) != 0 && errorNumber_ == 0) errorNumber_ = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && errorNumber_ == 0) errorNumber_ = errno != 0 ? errno : EIO;
    // Cleared even when fclose failed, since the stream is gone either way and the destructor must
    // not close it again.
    file_ = nullptr;
    if (errorNumber_ != 0) {
        error = "writing trace " + path_ + " failed: " + std::strerror(errorNumber_);
        return false;
    }
    return true;
}
