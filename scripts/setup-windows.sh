#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the Windows build and its tests under Wine need (Debian 12),
# on top of what scripts/setup.sh installs.
set -euo pipefail
PACKAGES=(mingw-w64 wine wine64 xvfb xdotool imagemagick)
. "$(dirname "$0")/install-packages.sh"
install_missing "${PACKAGES[@]}"
