// The program's name and version: the version is the one the information box shows, so the
// two never disagree; the revision tells builds of the same version apart.
#include "app/version.h"

#include "app/revision.h"
#include "shell/frame_clock.h"

std::string versionText() {
    std::string text = std::string("plonko ") + kProductVersion;
    const std::string revision = sourceRevision();
    if (!revision.empty()) text += " (revision " + revision + ")";
    return text + "\n";
}
