// The settings file: the lines it takes and the ones it names and skips, the command line
// over it, which runs read it at all, and the file --write-config writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"

namespace {

namespace fs = std::filesystem;

// What a piece of settings text led to: the options, starting from their defaults, and the
// complaints in the order of the lines.
struct Applied {
    Options options;
    std::vector<std::string> warnings;
};

// Applies the text to fresh default options, so a case sees nothing of the one before. "test.conf"
// is just the name the warnings begin with; the text comes straight from the argument.
Applied applyText(const std::string& text) {
    Applied a;
    applySettingsText(text, "test.conf", a.options, a.warnings);
    return a;
}

// The cases also fix which slot of bindings belongs to which action: 0 left, 1 right, 2
// accelerate, 3 brake, 4 drop, 5 info, 6 look. Keys may be in capitals, blanks around the key and
// the value are dropped, and so is the carriage return of a file with Windows line ends. The value
// starts after the first '=', so "drop = =" binds the key named "=". The value of a binding is
// kept as it was typed, blanks after commas included.
TEST(SettingsLines, GoodLinesSetWhatTheirOptionSets) {
    struct Case {
        const char* line;
        std::function<bool(const Options&)> holds;
    };
    const Case cases[] = {
        {"scale = 3", [](const Options& o) { return o.scale == 3; }},
        {"  SCALE=4   ", [](const Options& o) { return o.scale == 4; }},
        {"scale = 2\r", [](const Options& o) { return o.scale == 2; }},
        {"fullscreen = yes", [](const Options& o) { return o.fullScreen; }},
        {"fullscreen = on", [](const Options& o) { return o.fullScreen; }},
        {"fullscreen = no", [](const Options& o) { return !o.fullScreen; }},
        {"motion = smooth", [](const Options& o) { return o.given.empty(); }},
        {"accelerate = Space, Up", [](const Options& o) { return o.bindings[2] == "Space, Up"; }},
        {"brake = Pad B,Left Ctrl", [](const Options& o) { return o.bindings[3] == "Pad B,Left Ctrl"; }},
        {"left = keypad 4, pad dpleft", [](const Options& o) { return o.bindings[0] == "keypad 4, pad dpleft"; }},
        {"right = D", [](const Options& o) { return o.bindings[1] == "D"; }},
        {"drop = Return, Keypad Enter, Pad X", [](const Options& o) { return !o.bindings[4].empty(); }},
        {"info = F1", [](const Options& o) { return o.bindings[5] == "F1"; }},
        {"look = Mouse Right, Mouse Left", [](const Options& o) { return o.bindings[6] == "Mouse Right, Mouse Left"; }},
        // SDL names keys with '#' and '=' in them; only a '#' first on a line is a comment.
        {"drop = Keypad #", [](const Options& o) { return o.bindings[4] == "Keypad #"; }},
        {"drop = =", [](const Options& o) { return o.bindings[4] == "="; }},
        {"# scale = 5", [](const Options& o) { return o.scale == 1; }},
        {"   ", [](const Options& o) { return o.scale == 1; }},
    };
    for (const Case& c : cases) {
        const Applied a = applyText(c.line);
        // The message after << is built when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(a.warnings.empty()) << c.line << ": " << a.warnings.front();
        EXPECT_TRUE(c.holds(a.options)) << c.line;
    }
}

// A value goes through the same check as its command line option, which is why a warning reads
// "test.conf:1: scale: option --scale: ..." with the file, the line and the key put in front. A
// list of keys is taken whole or not at all: "Space,,Up" binds nothing, though Space is a good
// name.
TEST(SettingsLines, EachBadLineIsNamedOnceAndChangesNothing) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"scale = 9", "test.conf:1: scale: option --scale: '9' is not a whole number from 1 to 8"},
        {"scale = two", "test.conf:1: scale: option --scale: 'two' is not"},
        {"scale", "test.conf:1: expected 'key = value'"},
        {"scale =", "test.conf:1: scale has no value"},
        {"speed = 3", "test.conf:1: unknown setting 'speed'"},
        // Settings are what a player keeps, not how a run is driven.
        {"headless = yes", "unknown setting 'headless'"},
        {"data = /tmp", "unknown setting 'data'"},
        {"= 3", "unknown setting ''"},
        {"fullscreen = maybe", "test.conf:1: fullscreen: 'maybe' is not yes or no"},
        {"motion = wobbly", "test.conf:1: motion: 'wobbly' is not smooth or classic"},
        {"accelerate = Spcae", "accelerate: option --bind: 'Spcae' is not a key name SDL knows"},
        {"accelerate = Space,,Up", "an empty key name"},
        {"accelerate = Pad Q", "'Pad Q' is not a pad button SDL knows"},
        {"info = Pad A", "info: option --bind: 'Pad A': the pad only steers"},
        {"look = Mouse Wheel", "'Mouse Wheel' is not a key name"},
    };
    for (const Case& c : cases) {
        const Applied a = applyText(c.line);
        // Exactly one warning is wanted, and the next line indexes it, so a wrong count has to
        // stop the test here.
        ASSERT_EQ(a.warnings.size(), 1u) << c.line;
        EXPECT_NE(a.warnings[0].find(c.why), std::string::npos)
            << c.line << "\n  said: " << a.warnings[0] << "\n  want: " << c.why;
        // The untouched values are the defaults: scale 1, no full screen, and an empty string for
        // each action that was not bound.
        EXPECT_EQ(a.options.scale, 1) << c.line;
        EXPECT_FALSE(a.options.fullScreen) << c.line;
        for (const std::string& b : a.options.bindings) EXPECT_EQ(b, "") << c.line;
    }
}

TEST(SettingsLines, BadLinesAreSkippedTheRestIsUsedAndTheLastGoodLineWins) {
    const Applied a = applyText(
        "# my settings\n"
        "scale = 2\n"
        "scale = 12\n"          // line 3: bad, the 2 stays
        "accelerate = Up\n"
        "nonsense\n"            // line 5
        "accelerate = W, Up\n"  // the later line wins
        "fullscreen = yes\n"
        "brake = Shfit\n");     // line 8
    ASSERT_EQ(a.warnings.size(), 3u);
    EXPECT_TRUE(a.warnings[0].starts_with("test.conf:3: ")) << a.warnings[0];
    EXPECT_TRUE(a.warnings[1].starts_with("test.conf:5: ")) << a.warnings[1];
    EXPECT_TRUE(a.warnings[2].starts_with("test.conf:8: ")) << a.warnings[2];
    EXPECT_EQ(a.options.scale, 2);
    EXPECT_EQ(a.options.bindings[2], "W, Up");
    EXPECT_EQ(a.options.bindings[3], "");
    EXPECT_TRUE(a.options.fullScreen);

    // A later "no" undoes an earlier "yes".
    EXPECT_FALSE(applyText("fullscreen = yes\nfullscreen = no\n").options.fullScreen);
}

// Calls parseOptions itself, which sees nothing but the arguments. The tests that need the
// settings file as well go through SettingsHome::resolve.
OptionsResult parseArgs(std::vector<std::string> args) {
    std::vector<const char*> argv{"plonko"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

// On the command line "left = A" is refused, while the same text is a good line in a settings
// file: --bind allows no blanks around the '='. A missing value and an empty one get different
// messages, "needs a value" for "--config" and "needs a file name" for "--config=".
TEST(SettingsOptions, TheNewOptionsAndTheirMistakes) {
    OptionsResult r = parseArgs({"--config", "my.conf", "--records=r.txt", "--bind",
                                 "look=Mouse Right", "--bind", "left=A", "--windowed",
                                 "--replace-config"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.configPath, "my.conf");
    EXPECT_EQ(r.options.recordsPath, "r.txt");
    EXPECT_EQ(r.options.bindings[6], "Mouse Right");
    EXPECT_EQ(r.options.bindings[0], "A");
    // --replace-config was given alone and still sets writeConfig, so asking to replace the file
    // is also asking to write it.
    EXPECT_TRUE(r.options.writeConfig && r.options.replaceConfig);

    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    const Case cases[] = {
        {{"--bind", "left = A"}, "'left = A' is not ACTION=KEYS"},
        {{"--bind", "jump=Space"}, "'jump=Space' is not ACTION=KEYS"},
        {{"--bind", "accelerate"}, "is not ACTION=KEYS"},
        {{"--bind", "accelerate=Spcae"}, "option --bind: 'Spcae' is not a key name SDL knows"},
        {{"--bind"}, "option --bind needs a value"},
        {{"--config"}, "option --config needs a value"},
        {{"--config="}, "option --config needs a file name"},
        {{"--records", ""}, "option --records needs a file name"},
        {{"--windowed=yes"}, "option --windowed takes no value"},
        {{"--write-config=x"}, "option --write-config takes no value"},
        {{"--timedemo", "d.rec", "--records", "r"}, "--records cannot be used with --timedemo"},
    };
    for (const Case& c : cases) {
        OptionsResult bad = parseArgs(c.args);
        EXPECT_FALSE(bad.ok) << c.why;
        EXPECT_NE(bad.error.find(c.why), std::string::npos) << bad.error;
        // unknownOption is for a name the parser doesn't know. A known option with a bad value, or
        // one used with an option it excludes, must leave it false.
        EXPECT_FALSE(bad.unknownOption) << bad.error;
    }
    EXPECT_TRUE(parseArgs({"--no-such-thing"}).unknownOption);
}

// A private config and data home for the test, restored afterwards.
class SettingsHome : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at an empty folder, so the default settings path can't lead to the
    // real settings of whoever runs the tests. The variable belongs to the whole process, which is
    // why TearDown has to put it back.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test's name keep tests that run at the same time in separate
        // folders.
        home_ = fs::temp_directory_path() /
                ("plonko-settings-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(home_);
        // The plonko folder has to exist before write() is used, because an ofstream creates a
        // file but not its folder.
        fs::create_directories(home_ / "plonko");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be good once setenv has
        // changed the variable.
        if (old) old_ = old;
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    // Runs after a failed ASSERT too. A variable that was not set before is removed again, not set
    // to an empty string.
    void TearDown() override {
        if (hadOld_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home_);
    }
    // Built from home_ and not from the environment, so a test can compare it with what
    // defaultSettingsPath() works out.
    std::string settingsFile() const { return (home_ / "plonko" / "plonko.conf").string(); }
    // Replaces what the file held. The stream is a temporary, closed at the end of the statement,
    // so the text is on hand for a reader on the next line. Binary mode keeps the bytes as they
    // are.
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that can't be opened gives an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Works like parseArgs but goes through resolveOptions, which adds the settings file where the
    // run calls for one. The caller's warnings are replaced, not added to, so one vector can serve
    // several calls in a row.
    OptionsResult resolve(std::vector<std::string> args, std::vector<std::string>* warnings = nullptr) {
        std::vector<const char*> argv{"plonko"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::vector<std::string> w;
        OptionsResult r = resolveOptions(static_cast<int>(argv.size()), argv.data(), w);
        if (warnings) *warnings = w;
        return r;
    }
    fs::path home_;
    std::string old_;
    bool hadOld_ = false;
};

// Steps through the three states of XDG_CONFIG_HOME in turn: an absolute folder, unset, and
// relative. The changes are left for TearDown to undo.
TEST_F(SettingsHome, TheFileLiesInTheConfigFolder) {
    EXPECT_EQ(defaultSettingsPath(), settingsFile());
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The machine running the test may have no HOME, or not an absolute one; then there is no
    // exact path to compare with.
    if (home && home[0] == '/') {
        EXPECT_EQ(defaultSettingsPath(), std::string(home) + "/.config/plonko/plonko.conf");
    }
    // A relative XDG folder is ignored, as the convention asks.
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // Following the relative folder would give "relative/dir/plonko/plonko.conf", which has no
    // ".config" in it.
    EXPECT_NE(defaultSettingsPath().find("/.config/plonko/plonko.conf"), std::string::npos);
}

// The command line wins setting by setting, not as a whole. With "--scale=2 --bind
// accelerate=Space" the file's 3 and Up give way, while its full screen and its brake stay.
// --windowed beats both the file's "yes" and a "-f" in the text, whichever comes first.
TEST_F(SettingsHome, TheCommandLineWinsOverTheFile) {
    write(settingsFile(), "scale = 3\naccelerate = Up\nfullscreen = yes\nbrake = Pad Y\n");
    struct Case {
        std::vector<std::string> args;
        int scale;
        const char* accelerate;
        bool fullScreen;
    };
    const Case cases[] = {
        {{}, 3, "Up", true},
        {{"--scale", "5"}, 5, "Up", true},
        {{"--scale=2", "--bind", "accelerate=Space"}, 2, "Space", true},
        {{"--windowed"}, 3, "Up", false},
        // -f is found anywhere in the text, even inside a value; --windowed is the way out.
        {{"--windowed", "-f"}, 3, "Up", false},
        {{"--data", "/tmp/x-files", "--windowed"}, 3, "Up", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        OptionsResult r = resolve(c.args, &warnings);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(r.options.scale, c.scale);
        EXPECT_EQ(r.options.bindings[2], c.accelerate);
        EXPECT_EQ(r.options.bindings[3], "Pad Y") << "untouched by the command line";
        EXPECT_EQ(r.options.fullScreen, c.fullScreen);
    }
    // A bad option is still a usage error, whatever the file says.
    OptionsResult bad = resolve({"--scale", "0"});
    // The good scale in the file does not stand in for the bad one on the command line.
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("--scale"), std::string::npos);
}

// The scale tells which file was read: 3 is the default file, 6 the named one, and 1 means
// neither. A headless, replay or timedemo run gives the same result whatever the player has in the
// default file, unless --config asks for a file. --autopilot alone still counts as a live window
// run.
TEST_F(SettingsHome, OnlyLiveWindowRunsReadTheFileUnlessOneIsNamed) {
    write(settingsFile(), "scale = 3\n");
    const std::string other = (home_ / "other.conf").string();
    write(other, "scale = 6\n");
    struct Case {
        std::vector<std::string> args;
        int scale;
    };
    const Case cases[] = {
        {{}, 3},
        {{"--autopilot"}, 3},
        {{"--headless", "--steps", "5"}, 1},
        {{"--headless", "--script", "s.txt"}, 1},
        {{"--replay", "r.rec"}, 1},
        {{"--timedemo", "r.rec"}, 1},
        {{"--config", other}, 6},
        {{"--headless", "--steps", "5", "--config", other}, 6},
        {{"--replay", "r.rec", "--config=" + other}, 6},
    };
    for (const Case& c : cases) {
        OptionsResult r = resolve(c.args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.scale, c.scale) << c.args.size();
    }
}

// None of these cases stops the game: r.ok stays true and the trouble goes into the warnings. A
// missing file is worth a word when the player named it, as a typing mistake would otherwise pass
// unnoticed.
TEST_F(SettingsHome, MissingAndBadFilesLeaveTheDefaultsAndSaySoWhereItMatters) {
    std::vector<std::string> warnings;
    OptionsResult r = resolve({}, &warnings);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(warnings.empty()) << "no settings file is the usual case, not a problem";
    EXPECT_EQ(r.options.scale, 1);

    const std::string named = (home_ / "typo.conf").string();
    r = resolve({"--config", named}, &warnings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], named + ": no such file; using the defaults");

    write(settingsFile(), "scale = 4\nscale = 99\n");
    r = resolve({}, &warnings);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with(settingsFile() + ":2: scale: ")) << warnings[0];
    EXPECT_EQ(r.options.scale, 4);
}

// Goes through a first write, a refused second one and a replacement, each working on the file the
// step before left behind, so the order matters. resolve() only records the request;
// writeSettingsFile does the writing and returns the exit status, 0 when written and 1 when
// refused.
TEST_F(SettingsHome, WriteConfigWritesAFileThatReadsBackAndNeverReplacesUnasked) {
    OptionsResult r = resolve({"--write-config", "--scale", "4", "--bind", "drop=Return, Pad Y",
                               "-f"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.options.writeConfig);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(writeSettingsFile(r.options), 0);
    // Fetching the text also ends the capture. That has to happen before the next one starts, as
    // gtest allows one capture of a stream at a time.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(settingsFile()), std::string::npos);
    const std::string written = read(settingsFile());
    // The line breaks on both sides make this match a whole line, so neither "# scale = 4" nor
    // "scale = 40" would pass.
    EXPECT_NE(written.find("\nscale = 4\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nfullscreen = yes\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\ndrop = Return, Pad Y\n"), std::string::npos) << written;
    // The defaults are written out, so the player sees what there is to change.
    EXPECT_NE(written.find("\naccelerate = Space, Pad A\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nlook = Mouse Left\n"), std::string::npos) << written;

    // Every line of it reads back without a word, to the same settings.
    const Applied back = applyText(written);
    EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
    EXPECT_EQ(back.options.scale, 4);
    EXPECT_TRUE(back.options.fullScreen);
    EXPECT_EQ(back.options.bindings[4], "Return, Pad Y");
    EXPECT_EQ(back.options.bindings[2], "Space, Pad A");

    // Asked again: refused, the file as it was.
    write(settingsFile(), written + "# my own note\n");
    r = resolve({"--write-config", "--scale", "2"});
    ASSERT_TRUE(r.ok);
    ::testing::internal::CaptureStderr();
    // The refusal comes from the writing, not from the parsing, which accepted the options just
    // before. The note added to the file shows that it was left alone: writing it afresh would
    // have lost the note.
    EXPECT_EQ(writeSettingsFile(r.options), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--replace-config"),
              std::string::npos);
    EXPECT_EQ(read(settingsFile()), written + "# my own note\n");

    // --replace-config writes over it, keeping what the file said that was not overridden.
    r = resolve({"--replace-config", "--scale", "2"});
    ASSERT_TRUE(r.ok);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(writeSettingsFile(r.options), 0);
    ::testing::internal::GetCapturedStdout();
    const std::string replaced = read(settingsFile());
    EXPECT_NE(replaced.find("\nscale = 2\n"), std::string::npos) << replaced;
    // This binding was not on the command line this time. It comes from the old file, which
    // resolve() read before the new one was written.
    EXPECT_NE(replaced.find("\ndrop = Return, Pad Y\n"), std::string::npos) << replaced;
    // The file is written anew from the options, so settings carry over but the player's own
    // comments do not.
    EXPECT_EQ(replaced.find("my own note"), std::string::npos);
}

}  // namespace
