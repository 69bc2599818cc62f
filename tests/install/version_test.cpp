// --version: the name, the version the information box shows, and the source revision the
// build read from git, or no revision at all when there was none to read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = PLONKO_SOURCE_DIR;

TEST(Version, NamesTheProgramItsVersionAndARealRevision) {
    const RunResult run = runCommand(shellQuote(PLONKO_BINARY) + " --version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string head = "plonko " + std::string(PLONKO_VERSION);
    ASSERT_TRUE(run.out.starts_with(head)) << run.out;
    ASSERT_TRUE(run.out.ends_with("\n")) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;

    const bool isRepository =
        runCommand("git -C " + shellQuote(kSource) + " rev-parse --git-dir").status == 0;
    if (!isRepository) {
        EXPECT_EQ(run.out, head + "\n");
        return;
    }
    // "plonko 2.3 (revision 3f2a9c1-dirty)": the commit named must exist in the source tree.
    const std::string prefix = head + " (revision ";
    ASSERT_TRUE(run.out.starts_with(prefix) && run.out.ends_with(")\n")) << run.out;
    std::string revision = run.out.substr(prefix.size(), run.out.size() - prefix.size() - 2);
    if (revision.ends_with("-dirty")) revision.resize(revision.size() - 6);
    const size_t g = revision.rfind("-g");
    if (g != std::string::npos) revision = revision.substr(g + 2);  // tag-N-gHASH
    const RunResult commit =
        runCommand("git -C " + shellQuote(kSource) + " cat-file -e " + shellQuote(revision + "^{commit}"));
    EXPECT_EQ(commit.status, 0) << "no such commit: " << revision;
}

// The build step that writes the revision: no git, a git that fails, and a folder that is
// no repository all give an empty revision; a real repository gives its commit; and an
// unchanged answer leaves the file alone so nothing is rebuilt.
TEST(Version, RevisionStepFallsBackWithoutGitAndRewritesOnlyOnChange) {
    TempFolder scratch;
    const fs::path out = scratch.path / "revision.cpp";
    auto step = [&](const std::string& git, const std::string& source) {
        const RunResult r = runCommand(shellQuote(PLONKO_CMAKE) + " -DGIT=" + shellQuote(git) + " -DSOURCE=" +
                                       shellQuote(source) + " -DOUT=" + shellQuote(out.string()) + " -P " +
                                       shellQuote(kSource + "/cmake/revision.cmake"));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return readWhole(out);
    };
    const std::string none = "return \"\";";
    struct Case {
        const char* what;
        std::string git, source;
    } fallbacks[] = {
        {"no git", "", kSource},
        {"a git that fails", "/bin/false", kSource},
        {"not a repository", "git", scratch.path.string()},
    };
    for (const Case& c : fallbacks) {
        EXPECT_NE(step(c.git, c.source).find(none), std::string::npos) << c.what;
    }

    if (runCommand("git -C " + shellQuote(kSource) + " rev-parse --git-dir").status != 0) return;
    const std::string hash = runCommand("git -C " + shellQuote(kSource) + " rev-parse --short HEAD").out;
    const std::string text = step("git", kSource);
    EXPECT_NE(text.find(hash.substr(0, hash.find('\n'))), std::string::npos) << text;

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(out, old);
    EXPECT_EQ(step("git", kSource), text);
    EXPECT_EQ(fs::last_write_time(out), old) << "rewritten with the same revision";
}

}  // namespace
