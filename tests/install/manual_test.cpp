// The manual page: it renders cleanly, and its option list and the program's --help list are
// the same set, so an option added to one and forgotten in the other fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kManual = fs::path(PLONKO_SOURCE_DIR) / "docs/plonko.6";

// Option names in a piece of text: a dash or two and a letter, at the start of a word.
std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> options;
    auto isNameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && std::string_view(" \t\n,[(").find(text[i - 1]) == std::string_view::npos)) {
            continue;
        }
        size_t end = i;
        while (end < text.size() && isNameChar(text[end])) ++end;
        std::string name = text.substr(i, end - i);
        while (name.ends_with('-')) name.pop_back();
        const size_t dashes = name.starts_with("--") ? 2 : 1;
        if (name.size() > dashes && name[dashes] >= 'a' && name[dashes] <= 'z') options.insert(name);
        i = end;
    }
    return options;
}

// Roff source as plain text: "\-" is a hyphen, "\fB" and friends only switch fonts.
std::string unescaped(const std::string& roff) {
    std::string text;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else if (roff.compare(i, 2, "\\f") == 0 && i + 2 < roff.size()) {
            i += 2;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// The options the page's OPTIONS section describes: the tag line after each .TP.
std::set<std::string> manualOptions(const std::string& roff) {
    std::istringstream lines(unescaped(roff));
    std::set<std::string> options;
    std::string line;
    bool inOptions = false, tagNext = false;
    while (std::getline(lines, line)) {
        if (line.starts_with(".SH")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) continue;
        if (tagNext) {
            // ".BR --help , -h" or ".BI --data " dir"": the macro, then the words.
            const std::set<std::string> found = optionsIn(" " + line.substr(line.find(' ') + 1));
            options.insert(found.begin(), found.end());
            tagNext = false;
        }
        tagNext = line == ".TP";
    }
    return options;
}

TEST(Manual, RendersWithoutWarnings) {
    const RunResult page = runCommand("MANWIDTH=80 man --warnings -l " + shellQuote(kManual.string()));
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "CONTROLS", "FILES", "EXIT STATUS"}) {
        EXPECT_NE(page.out.find("\n" + std::string(section) + "\n"), std::string::npos) << "no section " << section;
    }
}

TEST(Manual, DescribesExactlyTheOptionsOfHelp) {
    const RunResult help = runCommand(std::string("'") + PLONKO_BINARY + "' --help");
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> helpOptions = optionsIn(help.out);
    ASSERT_TRUE(helpOptions.count("--help")) << "cannot read the options out of:\n" << help.out;

    const std::set<std::string> described = manualOptions(readWhole(kManual));
    for (const std::string& option : helpOptions) {
        EXPECT_TRUE(described.count(option)) << option << " is in --help but not in the OPTIONS of " << kManual;
    }
    for (const std::string& option : described) {
        EXPECT_TRUE(helpOptions.count(option)) << option << " is in the manual page but not in --help";
    }
}

TEST(Manual, HeaderCarriesTheProgramVersion) {
    const std::string roff = readWhole(kManual);
    const std::string header = roff.substr(0, roff.find('\n'));
    EXPECT_NE(header.find("\"plonko " + std::string(PLONKO_VERSION) + "\""), std::string::npos) << header;
}

}  // namespace
