#!/usr/bin/env bash
# Runs a Windows test program under Wine with an X server and a Wine prefix of its own: Wine makes
# no windows without a display, nor in a prefix whose desktop started without one. The windows
# are left unmanaged: with no window manager on the display, Wine would wait 2 s for one at every
# window hidden.
# With MITSUKETAROU_WINE_DPI set the desktop is set to that many pixels per inch (as Windows'
# display scale: 144 for 150 %).
# Usage: Win32Run.sh COMMAND...
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../e2e/Common.sh"
source "$here/../e2e/Wine.sh"
scratch_dir work
start_xvfb "$work"
wine_prefix "$work/prefix"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
if [ -n "${MITSUKETAROU_WINE_DPI:-}" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$MITSUKETAROU_WINE_DPI" /f >/dev/null 2>&1
fi
"$@"
