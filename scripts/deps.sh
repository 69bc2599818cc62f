# Debian packages the build, the tests and the game need. Sourced by test.sh and play.sh.
PLONKO_DEBIAN_PACKAGES=(
  cmake make g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsndfile1-dev libpng-dev zlib1g-dev libsquish-dev libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libclang-rt-14-dev
  xvfb xdotool imagemagick x11-utils evilwm
  desktop-file-utils appstream man-db groff-base dpkg-dev file  # install checks, the .deb
)

install_deps() {
  local missing=()
  for p in "${PLONKO_DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
