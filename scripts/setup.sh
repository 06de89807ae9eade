#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build needs (Debian 12), configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libx11-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libxtst-dev
  libsoxr-dev libfftw3-dev libsqlite3-dev
  brltty libbrlapi-dev
  espeak-ng espeak-ng-data libespeak-ng-dev wbrazilian sox python3 praat
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng libao4
  xvfb xdotool x11-xkb-utils x11-apps x11-utils imagemagick librsvg2-bin chromium
  desktop-file-utils lintian
  clang libclang-rt-14-dev
)

. scripts/install-packages.sh
install_missing "${PACKAGES[@]}"

# A build folder already configured keeps its configuration (build type,
# options); a new one is RelWithDebInfo.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)"
