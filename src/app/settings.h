// The settings a player keeps: $XDG_CONFIG_HOME/plonko/plonko.conf, else
// ~/.config/plonko/plonko.conf, or the file --config names. Plain "key = value" lines; a
// line whose first character (after blanks) is '#' is a comment.
//
// Every key stands for a command-line option and goes through the option parser itself, so
// a setting takes the same values, is checked the same way and says the same thing when it
// is wrong: "scale = 2" is --scale=2, "mute = yes" is --mute, "accelerate = Space, Up" is
// --bind accelerate=Space,Up. The command line is read after the file and wins.
//
// Only live play in the window reads the file by itself: headless, scripted, replayed and
// timed runs read it only when --config names one, so their results never depend on what
// lies in the player's home.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

// "" when neither XDG_CONFIG_HOME nor HOME is an absolute path.
std::string defaultSettingsPath();

// Applies the text of a settings file over `options`. A line that cannot be used adds one
// warning "FILE:LINE: why" and is skipped; the others still count (the last line for a key
// wins).
void applySettingsText(std::string_view text, const std::string& fileName, Options& options,
                       std::vector<std::string>& warnings);

// Whether the run described by the command line reads a settings file.
bool readsSettings(const Options& commandLine);

// The whole command line: the settings file (when this run reads one) under the options
// given. Warnings about the file go to `warnings`; a bad option is a failed result, as from
// parseOptions.
OptionsResult resolveOptions(int argc, const char* const* argv,
                             std::vector<std::string>& warnings);

// The file --write-config writes: every setting with its current value and a comment.
std::string settingsFileText(const Options& options);

// Writes settingsFileText to the settings file (--config FILE or the default), refusing to
// replace one unless --replace-config was given. Returns the exit status; says what it did
// on stdout, or why not on stderr.
int writeSettingsFile(const Options& options);
