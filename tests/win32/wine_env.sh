# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the Windows tests: a private Wine prefix in the build folder,
# made once (wineboot takes some seconds), its temporary folder short (paths
# in settings are cut at 79 characters), sound through ALSA into a file.
# Sourced with BUILD set; sets WINEPREFIX, WINE_HOME and WINE_SOUND.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$BUILD/wine"
WINE_HOME="$BUILD/wine-home"
# Every stream opened on the device is appended to one raw file (each is
# 11025 Hz, 8 bits, mono here: the voice and the tones alike).
WINE_SOUND="$WINE_HOME/sound.raw"
mkdir -p "$WINE_HOME"
cat > "$WINE_HOME/.asoundrc" <<ASOUND
pcm.!default { type file; slave.pcm "null"; file "|cat >> $WINE_SOUND"; format "raw" }
ASOUND
rm -f "$WINE_SOUND"
if [ ! -f "$WINEPREFIX/.teclora-ready" ]; then
  HOME="$WINE_HOME" wineboot -u >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/t"
  HOME="$WINE_HOME" wine reg add 'HKCU\Environment' /v TEMP /d 'C:\t' /f >/dev/null 2>&1
  HOME="$WINE_HOME" wine reg add 'HKCU\Environment' /v TMP /d 'C:\t' /f >/dev/null 2>&1
  HOME="$WINE_HOME" wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
  HOME="$WINE_HOME" wineserver -w
  touch "$WINEPREFIX/.teclora-ready"
fi

# A Wine session started without a display keeps its desktop without one:
# programs that open windows start a new session once the display is there.
wine_restart() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; return 0; }
