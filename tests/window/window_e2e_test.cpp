// The game as a person runs it: the real program in a window on a private X server, keys
// pressed with xdotool, the window's picture taken with ImageMagick's import. Also the two
// ends of start-up without a display: SDL's dummy driver (starts) and none at all (fails).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kGame = PLONKO_BINARY;
const std::string kData = std::string(PLONKO_BUILD_DIR) + "/data";
// The real ImageMagick tools, not a stand-in that may come first on the PATH.
const std::string kImport = "/usr/bin/import";
const std::string kConvert = "/usr/bin/convert";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment of this process with some variables set ("" value: removed).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    return env;
}

// A child process with its output in files; killed if still running when dropped.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& outPath, const fs::path& errPath, const fs::path& workDir) {
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || chdir(workDir.c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() {
        poll();
        return !status_;
    }
    void signal(int sig) {
        if (pid_ > 0 && !status_) kill(pid_, sig);
    }
    // The wait status once it ended within the time, else nothing.
    std::optional<int> waitFor(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!poll() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

private:
    bool poll() {
        if (status_ || pid_ <= 0) return status_.has_value();
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end; returns its standard output, or nothing when it failed.
std::optional<std::string> capture(const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, const fs::path& dir,
                                   std::chrono::milliseconds limit = 20s) {
    Child child(args, env, dir / "capture.out", dir / "capture.err", dir);
    const std::optional<int> status = child.waitFor(limit);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return readFile(dir / "capture.out");
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
};

// Any picture file ImageMagick reads, as 8-bit RGB.
std::optional<Image> loadImage(const fs::path& path, const fs::path& dir) {
    const auto ppm = capture({kConvert, path.string(), "-depth", "8", "ppm:-"},
                             environmentWith({}), dir);
    if (!ppm) return std::nullopt;
    std::istringstream in(*ppm);
    std::string magic;
    int maxValue = 0;
    Image image;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (in.gcount() != static_cast<std::streamsize>(image.rgb.size())) return std::nullopt;
    return image;
}

bool nearlyEqual(const uint8_t* a, const uint8_t* b, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int{a[c]} - int{b[c]}) > tolerance) return false;
    }
    return true;
}
bool isBlack(const uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }

// Share of the pixels of `box` (x, y, w, h in `shot`, offset by ox, oy from `reference`,
// drawn `scale` times larger) that match the reference within the tolerance.
double matchShare(const Image& shot, const Image& reference, int x0, int y0, int w, int h,
                  int ox = 0, int oy = 0, int scale = 1, int tolerance = 6) {
    int matches = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* s = shot.at(ox + x * scale + scale / 2, oy + y * scale + scale / 2);
            if (nearlyEqual(s, reference.at(x, y), tolerance)) ++matches;
        }
    }
    return static_cast<double>(matches) / (w * h);
}

double blackShare(const Image& image, int x0, int y0, int w, int h) {
    int black = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) black += isBlack(image.at(x, y)) ? 1 : 0;
    }
    return static_cast<double>(black) / (w * h);
}

// A private X server on a display number the server picks and locks itself.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                  screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("plonko-window-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Kept after a failure, or on request, to look at the pictures taken.
        if (!HasFailure() && !std::getenv("PLONKO_KEEP_TEST_FILES")) fs::remove_all(dir_);
    }

    // The game's environment, with the sanitizers' leak report kept strict.
    // The player's settings and records live in this test's folder, never in the real home.
    std::vector<std::string> gameEnv(std::map<std::string, std::string> changes) const {
        changes.try_emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
        changes.try_emplace("XDG_DATA_HOME", (dir_ / "share").string());
        return environmentWith(changes);
    }
    std::string stderrText() const { return readFile(dir_ / "game.err"); }

    fs::path dir_;
};

// Exit with status 0 after SIGTERM.
void expectCleanExitOnSigterm(Child& game, const std::string& stderrPath) {
    game.signal(SIGTERM);
    const std::optional<int> status = game.waitFor(20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                    << readFile(stderrPath);
    if (WIFEXITED(*status)) {
        EXPECT_EQ(WEXITSTATUS(*status), 0) << readFile(stderrPath);
    }
}

TEST_F(WindowTest, WithoutAnyDisplayTheFailureIsReportedWithStatusOne) {
    Child game({kGame, "--data", kData},
               gameEnv({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}),
               dir_ / "game.out", dir_ / "game.err", dir_);
    ASSERT_TRUE(game.started());
    const std::optional<int> status = game.waitFor(30s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << stderrText();
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(stderrText().find("Direct3D の作成に失敗しました。"), std::string::npos)
        << stderrText();
}

TEST_F(WindowTest, DummyVideoDriverStartsAndRunsUntilSigterm) {
    Child game({kGame, "--data", kData}, gameEnv({{"SDL_VIDEODRIVER", "dummy"}}),
               dir_ / "game.out", dir_ / "game.err", dir_);
    ASSERT_TRUE(game.started());
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(game.running()) << stderrText();
    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
    EXPECT_EQ(stderrText().find("Direct3D"), std::string::npos) << stderrText();
}

// A live window reads the player's settings file, and names a line it cannot use.
TEST_F(WindowTest, LiveWindowReadsTheSettingsFileAndNamesABadLine) {
    fs::create_directories(dir_ / "config" / "plonko");
    std::ofstream(dir_ / "config" / "plonko" / "plonko.conf")
        << "# mine\nscale = 2\naccelerate = Spcae\n";
    Child game({kGame, "--data", kData}, gameEnv({{"SDL_VIDEODRIVER", "dummy"}}),
               dir_ / "game.out", dir_ / "game.err", dir_);
    ASSERT_TRUE(game.started());
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(game.running()) << stderrText();
    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
    EXPECT_NE(stderrText().find("plonko.conf:3: accelerate: option --bind: 'Spcae' is not a key "
                                "name SDL knows"),
              std::string::npos)
        << stderrText();
    EXPECT_EQ(stderrText().find("plonko.conf:2"), std::string::npos) << stderrText();
    // Records come only from a finished race: starting and stopping writes none.
    EXPECT_FALSE(fs::exists(dir_ / "share" / "plonko" / "records"));
}

// Sound through SDL's own audio callback: SDL's disk driver writes what the mixer gave it
// to a file. A recorded run brings the countdown beeps and the engines; muted, the file holds
// nothing but zeros.
TEST_F(WindowTest, SoundReachesTheAudioDeviceAndMuteSilencesIt) {
    struct Case {
        const char* name;
        bool mute;
    };
    for (const Case c : {Case{"playing", false}, Case{"muted", true}}) {
        const fs::path raw = dir_ / (std::string(c.name) + ".raw");
        std::vector<std::string> args{kGame, "--data", kData, "--replay",
                                      std::string(PLONKO_SOURCE_DIR) +
                                          "/tests/data/replays/jump_mouse.rec"};
        if (c.mute) args.push_back("--mute");
        Child game(args,
                   gameEnv({{"SDL_VIDEODRIVER", "dummy"},
                            {"SDL_AUDIODRIVER", "disk"},
                            {"SDL_DISKAUDIOFILE", raw.string()}}),
                   dir_ / "game.out", dir_ / "game.err", dir_);
        ASSERT_TRUE(game.started());
        std::this_thread::sleep_for(7s);
        ASSERT_TRUE(game.running()) << stderrText();
        expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
        EXPECT_EQ(stderrText().find("without sound"), std::string::npos) << stderrText();
        const std::string bytes = readFile(raw);
        // At least two seconds of 48 kHz 16-bit stereo.
        ASSERT_GT(bytes.size(), 2u * 48000u * 4u) << c.name;
        int peak = 0;
        for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
            int16_t v;
            std::memcpy(&v, bytes.data() + k, 2);
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        if (c.mute) {
            EXPECT_EQ(peak, 0) << c.name;
        } else {
            EXPECT_GT(peak, 1000) << c.name;
        }
    }
}

TEST_F(WindowTest, WithoutAnAudioDeviceTheGamePlaysSilentAndSaysSoInOneLine) {
    Child game({kGame, "--data", kData},
               gameEnv({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}),
               dir_ / "game.out", dir_ / "game.err", dir_);
    ASSERT_TRUE(game.started());
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(game.running()) << stderrText();
    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
    const std::string err = stderrText();
    EXPECT_NE(err.find("playing without sound"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Under X, as a player would: the title, Space, the course selection, Space, the countdown,
// Space again in the race; pictures taken from the screen and compared with what the
// game draws headless for the same screens.
class XWindowTest : public WindowTest {
protected:
    // The X server's screen: 4:3, so full screen at the desktop's size needs no bars.
    virtual std::string screen() const { return "1600x1200x24"; }
    void SetUp() override {
        WindowTest::SetUp();
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is missing";
        ASSERT_EQ(access(kImport.c_str(), X_OK), 0) << "ImageMagick's import is missing";
        ASSERT_TRUE(fs::exists(kData + "/sky.bmp")) << "no generated data in " << kData;
        xvfb_ = std::make_unique<Xvfb>(screen());
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
        xenv_ = environmentWith({{"DISPLAY", xvfb_->display()}, {"SDL_VIDEODRIVER", ""}});
        // Full screen is a request to the window manager, as on any desktop; a bare X
        // server would leave the window as it was.
        // The window manager wants an X core font for its labels. "fixed" is compiled into
        // the X server itself, so no font package has to be installed for it; its default
        // ("variable") comes only with the optional bitmap font packages.
        ASSERT_EQ(access("/usr/bin/evilwm", X_OK), 0) << "the evilwm window manager is missing";
        wm_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/evilwm", "-fn", "fixed"},
                                      xenv_, dir_ / "wm.out", dir_ / "wm.err", dir_);
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(wm_->running()) << readFile(dir_ / "wm.err");
        // SDL's X11 back end (and the session bus library it opens) leave a few small blocks
        // at exit that the sanitizer's fast unwinder cannot attribute, so no suppression can
        // name them; a bare SDL program that opens a window and a renderer shows the same.
        // The leak check stays on for the game's own code in every other test.
        const char* asan = std::getenv("ASAN_OPTIONS");
        gameXenv_ = gameEnv({{"DISPLAY", xvfb_->display()},
                             {"SDL_VIDEODRIVER", ""},
                             {"ASAN_OPTIONS", std::string(asan && *asan ? asan : "") +
                                                  (asan && *asan ? ":" : "") + "detect_leaks=0"}});
    }
    void TearDown() override {
        if (wm_) wm_->signal(SIGTERM);
        if (wm_) wm_->waitFor(5s);
        wm_.reset();
        xvfb_.reset();
        WindowTest::TearDown();
    }

    std::optional<std::string> x(const std::vector<std::string>& args) {
        return capture(args, xenv_, dir_);
    }
    std::string findWindow() {
        const auto ids = x({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                            "^plonko beta$"});
        if (!ids || ids->empty()) return {};
        std::string last = ids->substr(0, ids->size() - 1);
        return last.substr(last.rfind('\n') + 1);
    }
    // The game's window id once it is mapped and stays: the renderer's set-up may replace
    // the first window SDL made with another one.
    std::string waitForWindow(Child& game) {
        std::string previous;
        for (int i = 0; i < 150 && game.running(); ++i) {
            const std::string id = findWindow();
            if (!id.empty() && id == previous) return id;
            previous = id;
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }
    std::optional<Image> shoot(const std::string& window, const std::string& name) {
        const fs::path file = dir_ / (name + ".png");
        if (!x({kImport, "-window", window, file.string()})) return std::nullopt;
        return loadImage(file, dir_);
    }
    // Takes pictures until the window shows something other than black.
    std::optional<Image> shootWhenDrawn(const std::string& window, const std::string& name) {
        for (int i = 0; i < 100; ++i) {
            std::optional<Image> image = shoot(window, name);
            if (image && blackShare(*image, 0, 0, image->width, image->height) < 0.5) return image;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
    void hold(const std::string& key, std::chrono::milliseconds time) {
        ASSERT_TRUE(x({"/usr/bin/xdotool", "keydown", key}));
        std::this_thread::sleep_for(time);
        ASSERT_TRUE(x({"/usr/bin/xdotool", "keyup", key}));
    }
    // Takes pictures until one passes the check (up to 20 s); the last is kept on disk.
    template <class Check>
    bool waitForShot(const std::string& window, const std::string& name, Check check) {
        for (int i = 0; i < 100; ++i) {
            const std::optional<Image> shot = shoot(window, name);
            if (shot && shot->width == 640 && shot->height == 480 && check(*shot)) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // A frame of the headless game through the same software device.
    std::optional<Image> headlessFrame(const std::string& scriptText, int frame,
                                       const std::string& name,
                                       const std::vector<std::string>& more = {}) {
        const fs::path script = dir_ / (name + ".script");
        std::ofstream(script) << scriptText;
        const std::string pattern = (dir_ / (name + "-%d.png")).string();
        std::vector<std::string> args{kGame,    "--headless",   "--data", kData, "--seed", "7",
                                      "--script", script.string(), "--screenshot", pattern,
                                      "--shot-at", std::to_string(frame)};
        args.insert(args.end(), more.begin(), more.end());
        if (!capture(args, gameEnv({}), dir_, 60s)) {
            return std::nullopt;
        }
        return loadImage(dir_ / (name + "-" + std::to_string(frame) + ".png"), dir_);
    }

    void expectShown(const struct ShownCase& c);

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<Child> wm_;
    std::vector<std::string> xenv_;      // for the X tools
    std::vector<std::string> gameXenv_;  // for the game on the same server
};

TEST_F(XWindowTest, PlayedFromTitleToRaceAndClosedBySigterm) {
    const std::optional<Image> title = headlessFrame("10\n", 5, "title");
    ASSERT_TRUE(title) << "no headless title frame";
    // Title, Space, course selection, Space, countdown, race; then standing on the grid.
    const std::optional<Image> race =
        headlessFrame("5\n5 space\n5\n5 space\n200\n", 200, "race");
    ASSERT_TRUE(race) << "no headless race frame";

    const std::vector<std::string>& env = gameXenv_;
    Child game({kGame, "--data", kData}, env, dir_ / "game.out", dir_ / "game.err", dir_);
    ASSERT_TRUE(game.started());
    const std::string window = waitForWindow(game);
    ASSERT_FALSE(window.empty()) << "no window titled \"plonko beta\"\n" << stderrText();

    const auto geometry = x({"/usr/bin/xdotool", "getwindowgeometry", window});
    ASSERT_TRUE(geometry);
    EXPECT_NE(geometry->find("Geometry: 640x480"), std::string::npos) << *geometry;
    // The window manager gives the focus to the window under the pointer.
    ASSERT_TRUE(x({"/usr/bin/xdotool", "mousemove", "--window", window, "320", "240"}));
    ASSERT_TRUE(x({"/usr/bin/xdotool", "windowfocus", "--sync", window}));

    // The title as the window shows it is the picture the software device drew.
    const std::optional<Image> shownTitle = shootWhenDrawn(window, "window-title");
    ASSERT_TRUE(shownTitle) << "the window stayed black\n" << stderrText();
    ASSERT_EQ(shownTitle->width, 640);
    ASSERT_EQ(shownTitle->height, 480);
    EXPECT_GT(matchShare(*shownTitle, *title, 0, 0, 640, 480), 0.99);

    // Keys are held for a second: the sanitizer build draws only a few frames a second, and
    // a press that comes and goes between two frames is never seen, as with a real finger.
    // Each step waits for its screen to show before the next key.
    hold("space", 1s);
    ASSERT_TRUE(waitForShot(window, "window-select", [&](const Image& shot) {
        return matchShare(shot, *title, 0, 0, 640, 480) < 0.5;
    })) << "the course selection did not show";
    hold("space", 1s);
    // The countdown shows the race HUD: the lap counter over the sky behind the grid.
    ASSERT_TRUE(waitForShot(window, "window-countdown", [&](const Image& shot) {
        return matchShare(shot, *race, 80, 10, 150, 40) > 0.95;
    })) << "the countdown did not show";
    // Four race-clock seconds from the reset to "GO"; then Space is the throttle.
    std::this_thread::sleep_for(4500ms);
    ASSERT_TRUE(x({"/usr/bin/xdotool", "keydown", "space"}));
    std::this_thread::sleep_for(1500ms);
    const std::optional<Image> shownRace = shoot(window, "window-race");
    ASSERT_TRUE(x({"/usr/bin/xdotool", "keyup", "space"}));
    ASSERT_TRUE(shownRace);
    ASSERT_EQ(shownRace->width, 640);

    // A race frame: the world fills the picture, it is no longer the title, and the HUD's
    // lap counter sits on the same sky as in the headless race...
    EXPECT_LT(blackShare(*shownRace, 0, 0, 640, 480), 0.2);
    EXPECT_LT(matchShare(*shownRace, *title, 0, 0, 640, 480), 0.5);
    EXPECT_GT(matchShare(*shownRace, *race, 80, 10, 150, 40), 0.95);
    // ...while the speed figure at the bottom right no longer reads the standing cart's 00:
    // Space reached the game, in the race, as the throttle.
    EXPECT_LT(matchShare(*shownRace, *race, 500, 420, 80, 40), 0.9);

    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
}

// How the window shows the picture, checked against the headless picture drawn at the same
// size: one case of the window and the picture's place in it.
struct ShownCase {
    std::vector<std::string> options;
    int width, height;     // the window
    int x, y, scale;       // where the picture sits in it, and how many times magnified
    const char* drawnAt;   // the --resolution of the headless reference picture
    int pictureWidth, pictureHeight;
};

void XWindowTest::expectShown(const ShownCase& c) {
    std::string name;
    for (const std::string& o : c.options) name += o;
    SCOPED_TRACE(name);
    const std::optional<Image> title =
        headlessFrame("10\n", 5, "title-" + std::string(c.drawnAt), {"--resolution", c.drawnAt});
    ASSERT_TRUE(title);
    ASSERT_EQ(title->width, c.pictureWidth);
    std::vector<std::string> args{kGame, "--data", kData};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Child game(args, gameXenv_, dir_ / "game.out", dir_ / "game.err", dir_);
    const std::string window = waitForWindow(game);
    ASSERT_FALSE(window.empty()) << stderrText();
    // The window manager may take a moment to make the window full screen.
    std::optional<Image> shot;
    for (int i = 0; i < 30; ++i) {
        shot = shoot(window, "window-shown");
        if (shot && shot->width == c.width &&
            blackShare(*shot, 0, 0, shot->width, shot->height) < 0.9) {
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, c.width);
    EXPECT_EQ(shot->height, c.height);
    if (shot->width == c.width && shot->height == c.height) {
        EXPECT_GT(matchShare(*shot, *title, 0, 0, c.pictureWidth, c.pictureHeight, c.x, c.y,
                             c.scale),
                  0.99);
        if (c.x > 0) {
            EXPECT_EQ(blackShare(*shot, 0, 0, c.x, c.height), 1.0);
            EXPECT_EQ(blackShare(*shot, c.width - c.x, 0, c.x, c.height), 1.0);
        }
        if (c.y > 0) {
            EXPECT_EQ(blackShare(*shot, 0, 0, c.width, c.y), 1.0);
            EXPECT_EQ(blackShare(*shot, 0, c.height - c.y, c.width, c.y), 1.0);
        }
    }
    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
}

TEST_F(XWindowTest, FullScreenFitsThePictureAndScaleEnlargesTheWindow) {
    // The server's screen is 1600 x 1200. Full screen draws at that size; a picture asked to
    // be smaller is fitted a whole number of times, centred with black bars.
    const ShownCase cases[] = {
        {{"-f"}, 1600, 1200, 0, 0, 1, "1600x1200", 1600, 1200},
        {{"-f", "--resolution", "640x480"}, 1600, 1200, 160, 120, 2, "640x480", 640, 480},
        {{"--scale", "2"}, 1280, 960, 0, 0, 2, "640x480", 640, 480},
        // --scale magnifies whatever size the picture is drawn at.
        {{"--resolution", "800x600"}, 800, 600, 0, 0, 1, "800x600", 800, 600},
        {{"--resolution", "320x240", "--scale", "3"}, 960, 720, 0, 0, 3, "320x240", 320, 240},
    };
    for (const ShownCase& c : cases) expectShown(c);
}

// F12 saves the picture as it was drawn: at the --resolution size, not cut down to 640 x 480
// and not as large as the window shows it.
TEST_F(XWindowTest, F12SavesThePictureAtTheSizeItIsDrawn) {
    const std::optional<Image> title =
        headlessFrame("10\n", 5, "title-800", {"--resolution", "800x600"});
    ASSERT_TRUE(title);
    Child game({kGame, "--data", kData, "--resolution", "800x600", "--scale", "2"}, gameXenv_,
               dir_ / "game.out", dir_ / "game.err", dir_);
    const std::string window = waitForWindow(game);
    ASSERT_FALSE(window.empty()) << stderrText();
    ASSERT_TRUE(shootWhenDrawn(window, "window-800")) << stderrText();
    ASSERT_TRUE(x({"/usr/bin/xdotool", "mousemove", "--window", window, "400", "300"}));
    ASSERT_TRUE(x({"/usr/bin/xdotool", "windowfocus", "--sync", window}));
    const fs::path saved = dir_ / "plonko-0001.png";
    for (int i = 0; i < 50 && !fs::exists(saved); ++i) {
        ASSERT_TRUE(x({"/usr/bin/xdotool", "key", "F12"}));
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(fs::exists(saved)) << stderrText();
    // The game links the picture to its name only once it is written whole.
    const std::optional<Image> shot = loadImage(saved, dir_);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 800);
    EXPECT_EQ(shot->height, 600);
    if (shot->width == 800 && shot->height == 600) {
        EXPECT_GT(matchShare(*shot, *title, 0, 0, 800, 600), 0.99);
    }
    expectCleanExitOnSigterm(game, (dir_ / "game.err").string());
}

// A desktop that is not 4:3: full screen draws the largest 4:3 picture it holds and leaves
// black bars beside it.
class WideXWindowTest : public XWindowTest {
protected:
    std::string screen() const override { return "1920x1080x24"; }
};

TEST_F(WideXWindowTest, FullScreenDrawsTheDesktopsLargestFourByThree) {
    expectShown({{"-f"}, 1920, 1080, 240, 0, 1, "1440x1080", 1440, 1080});
}

}  // namespace
