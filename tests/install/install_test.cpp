// The installed game: `cmake --install` into a scratch DESTDIR, then the tree it leaves is
// checked file by file, the installed program is run from elsewhere, the menu entry and the
// metainfo go through the desktop's own validators, and the Debian package is built from
// the same rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = PLONKO_BUILD_DIR;
const std::string kSource = PLONKO_SOURCE_DIR;
const std::string kAppId = PLONKO_APP_ID;
const std::string kPrefix = "/usr";

// Every regular file below root, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
    }
    return files;
}

// Width and height from a PNG's header chunk; 0 x 0 when the file is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto word = [&bytes](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(bytes[at + k]);
        return v;
    };
    return {word(16), word(20)};
}

// The pictures the README shows, as their paths in the source tree (docs/title.png, ...).
std::vector<std::string> readmePictures() {
    const std::string readme = readWhole(fs::path(kSource) / "README.md");
    std::vector<std::string> pictures;
    for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
        const size_t close = readme.find(')', at);
        if (close == std::string::npos) break;
        const std::string path = readme.substr(at + 2, close - at - 2);
        if (path.ends_with(".png")) pictures.push_back(path);
    }
    return pictures;
}

// One install shared by the tests below: installing is the slow part, and none of them
// changes the tree.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new TempFolder;
        root_ = scratch_->path / "root";
        install_ = runCommand("DESTDIR=" + shellQuote(root_.string()) + " " + shellQuote(PLONKO_CMAKE) +
                              " --install " + shellQuote(kBuild) + " --prefix " + kPrefix);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(install_.status, 0) << install_.out << install_.err;
    }

    static fs::path installed(const std::string& relative) { return root_ / ("." + kPrefix) / relative; }

    static TempFolder* scratch_;
    static fs::path root_;
    static RunResult install_;
};

TempFolder* InstalledTree::scratch_ = nullptr;
fs::path InstalledTree::root_;
RunResult InstalledTree::install_;

// The whole tree, file by file: the program, every generated data file as built, the
// pictures, the desktop files, and nothing else (no tests, benchmarks or tools).
TEST_F(InstalledTree, HoldsTheGameItsDataAndDesktopFilesAndNothingElse) {
    const std::set<std::string> files = filesBelow(root_);
    std::set<std::string> expected = {
        "usr/bin/plonko",
        "usr/share/applications/plonko.desktop",
        "usr/share/icons/hicolor/scalable/apps/plonko.svg",
        "usr/share/man/man6/plonko.6",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        expected.insert("usr/share/icons/hicolor/" + n + "x" + n + "/apps/plonko.png");
    }
    const fs::path data = fs::path(kBuild) / "data";
    for (const std::string& file : filesBelow(data)) {
        if (file != ".generated") expected.insert("usr/share/plonko/" + file);
    }
    for (const std::string& picture : readmePictures()) {
        expected.insert("usr/share/plonko/screenshots/" + fs::path(picture).filename().string());
    }
    ASSERT_TRUE(expected.count("usr/share/plonko/sky.bmp")) << "the build holds no data in " << data;

    std::vector<std::string> extra, missing;
    std::set_difference(files.begin(), files.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), files.begin(), files.end(), std::back_inserter(missing));
    for (const std::string& f : extra) ADD_FAILURE() << "installed but not expected: " << f;
    for (const std::string& f : missing) ADD_FAILURE() << "not installed: " << f;

    const fs::perms perms = fs::status(installed("bin/plonko")).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << "the program is not executable by all";

    // Files installed as they are in the source or build tree, byte for byte.
    std::vector<std::pair<fs::path, fs::path>> copies = {
        {installed("share/man/man6/plonko.6"), fs::path(kSource) / "docs/plonko.6"},
        {installed("share/applications/plonko.desktop"), fs::path(kSource) / "packaging/plonko.desktop"},
    };
    for (const std::string& file : filesBelow(data)) {
        if (file != ".generated") copies.push_back({installed("share/plonko/" + file), data / file});
    }
    for (const std::string& picture : readmePictures()) {
        copies.push_back({installed("share/plonko/screenshots/" + fs::path(picture).filename().string()),
                          fs::path(kSource) / picture});
    }
    for (const auto& [copy, original] : copies) {
        if (!fs::exists(copy)) continue;  // reported above
        EXPECT_EQ(readWhole(copy), readWhole(original)) << copy << " differs from " << original;
    }
}

TEST_F(InstalledTree, IconsHaveTheSizeTheirFolderNames) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const fs::path icon = installed("share/icons/hicolor/" + n + "x" + n + "/apps/plonko.png");
        const auto [width, height] = pngSize(readWhole(icon));
        EXPECT_EQ(width, static_cast<uint32_t>(size)) << icon;
        EXPECT_EQ(height, static_cast<uint32_t>(size)) << icon;
    }
    const std::string svg = readWhole(installed("share/icons/hicolor/scalable/apps/plonko.svg"));
    EXPECT_TRUE(svg.starts_with("<?xml")) << "not an XML file";
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos) << "cut short";
    // Drawn as paths, not a picture pasted into an SVG wrapper.
    EXPECT_EQ(svg.find("<image"), std::string::npos);
}

// Run from a folder without data: the program must find the installed data beside itself.
// The picture it takes must be the one the build's own program takes from the build's data,
// and must differ from one taken without data, so the comparison says something.
TEST_F(InstalledTree, InstalledProgramFindsItsDataFromAnotherFolder) {
    TempFolder elsewhere, empty;
    const std::string args = " --headless --steps 4 --shot-at 3 --screenshot shot%d.png";
    const RunResult installedRun = runCommand(shellQuote(installed("bin/plonko").string()) + args, elsewhere.path);
    ASSERT_EQ(installedRun.status, 0) << installedRun.err;
    EXPECT_EQ(installedRun.err, "");
    const std::string picture = readWhole(elsewhere.path / "shot3.png");
    ASSERT_NE(picture, "") << "no screenshot";

    TempFolder reference;
    const RunResult buildRun = runCommand(
        shellQuote(PLONKO_BINARY) + " --data " + shellQuote(kBuild + "/data") + args, reference.path);
    ASSERT_EQ(buildRun.status, 0) << buildRun.err;
    EXPECT_EQ(picture, readWhole(reference.path / "shot3.png")) << "the installed program drew another picture";

    TempFolder blind;
    runCommand(shellQuote(installed("bin/plonko").string()) + " --data " + shellQuote(empty.path.string()) + args,
               blind.path);
    EXPECT_NE(picture, readWhole(blind.path / "shot3.png")) << "the picture does not show the data";
}

TEST_F(InstalledTree, MenuEntryPassesTheDesktopValidator) {
    const fs::path entry = installed("share/applications/plonko.desktop");
    const RunResult check = runCommand("desktop-file-validate " + shellQuote(entry.string()));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");

    // The entry starts the installed program by name and shows the installed icon.
    const std::string text = readWhole(entry);
    for (const char* line : {"\nExec=plonko\n", "\nIcon=plonko\n", "\nCategories=Game;ArcadeGame;\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line;
    }
}

TEST_F(InstalledTree, MetainfoPassesAppStreamAndPointsAtInstalledFiles) {
    const fs::path metainfo = installed("share/metainfo/" + kAppId + ".metainfo.xml");
    const RunResult check = runCommand("appstreamcli validate --no-net " + shellQuote(metainfo.string()));
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    const std::string text = readWhole(metainfo);
    EXPECT_NE(text.find("<id>" + kAppId + "</id>"), std::string::npos);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">plonko.desktop</launchable>"), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left unfilled";
    // The description names where the pictures went: under the prefix installed to, and
    // (below DESTDIR) that folder holds every picture the README shows.
    const std::string folder = kPrefix + "/share/plonko/screenshots";
    EXPECT_NE(text.find(" " + folder + "."), std::string::npos) << "the pictures' folder is not named";
    for (const std::string& picture : readmePictures()) {
        EXPECT_TRUE(fs::is_regular_file(root_ / ("." + folder) / fs::path(picture).filename())) << picture;
    }
}

// The package is made from the same install rules: it must hold the same files, depend on
// the runtime packages of the libraries the program links, and carry the program's version.
// Plain `cpack` first builds whatever is out of date in the build tree, which must not happen
// under tests that run its programs; here the package's staging install runs the build's
// install script by itself instead, the step `cmake --install` runs, with the same settings.
TEST_F(InstalledTree, DebianPackageHoldsTheInstallAndNamesItsRuntimePackages) {
    TempFolder out;
    const RunResult pack = runCommand(shellQuote(PLONKO_CPACK) + " -G DEB --config " +
                                      shellQuote(kBuild + "/CPackConfig.cmake") + " -B " + shellQuote(out.path.string()) +
                                      " -D CPACK_INSTALL_CMAKE_PROJECTS= -D CPACK_INSTALL_SCRIPTS=" +
                                      shellQuote(kBuild + "/cmake_install.cmake"));
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out.path)) {
        if (entry.path().extension() == ".deb") deb = entry.path();
    }
    ASSERT_FALSE(deb.empty()) << "no .deb in " << out.path << "\n" << pack.out;
    EXPECT_TRUE(deb.filename().string().starts_with("plonko_" + std::string(PLONKO_VERSION) + "_")) << deb;

    const RunResult fields = runCommand("dpkg-deb --field " + shellQuote(deb.string()) + " Package Version Depends");
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: plonko\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " + std::string(PLONKO_VERSION) + "\n"), std::string::npos) << fields.out;
    const std::string depends = fields.out.substr(fields.out.find("Depends:"));
    for (const char* library : {"libsdl2-", "libpng", "libsquish", "libc6"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << "no dependency on " << library << ": " << depends;
    }

    const RunResult list = runCommand("dpkg-deb --contents " + shellQuote(deb.string()));
    ASSERT_EQ(list.status, 0) << list.err;
    // Lines like "-rwxr-xr-x root/root 123 2026-12-18 19:00 ./usr/bin/plonko"; "-" marks a file.
    std::set<std::string> packed;
    std::istringstream lines(list.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t path = line.rfind(" ./");
        if (line.starts_with("-") && path != std::string::npos) packed.insert(line.substr(path + 3));
    }
    EXPECT_EQ(packed, filesBelow(root_));

    // The metainfo is written while installing; in the package it must name /usr too, not
    // the folder the package was staged in.
    const std::string metainfo = "usr/share/metainfo/" + kAppId + ".metainfo.xml";
    const RunResult packedMetainfo = runCommand("dpkg-deb --fsys-tarfile " + shellQuote(deb.string()) +
                                                " | tar -xO ./" + metainfo);
    ASSERT_EQ(packedMetainfo.status, 0) << packedMetainfo.err;
    EXPECT_EQ(packedMetainfo.out, readWhole(root_ / metainfo));
}

}  // namespace
