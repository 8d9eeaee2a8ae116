# Wine's dots per inch, sourced by the scripts that run the Windows build at a desktop's
# scale: wine_dpi DPI sets them as the control panel does; Wine takes them up when it
# starts again.
wine_dpi() {  # dpi
  local said
  # After the server of the programs before has ended: one about to end takes no setting.
  wineserver -w 2>/dev/null || true
  said=$(wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f 2>&1) ||
    fail "Wine's dots per inch not set to $1: $said"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
