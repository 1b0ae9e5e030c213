# What the Windows end-to-end scripts share: sourced after Common.sh, never run.
#   wine_prefix DIR          a fresh 64-bit Wine prefix in DIR, with the Japanese UI faces of
#                            Windows standing for IPAPGothic and pages (.html) opened by Wine's
#                            browser as Windows opens them by its default browser; its Wine
#                            server is stopped at the end
#   start_probe PROBE LOG    WindowProbe serving questions for the rest of the script
#   probe COMMAND ARGS…      asks it (wait, gone, dump; see WindowProbe.cpp); prints its answer
#                            and returns its status

wine_prefix() {
    export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko installer prompts: the program needs neither.
    export WINEDLLOVERRIDES='mscoree,mshtml='
    on_exit 'WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null; WINEPREFIX="$WINEPREFIX" wineserver -w 2>/dev/null'
    wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || fail "wineboot failed: $(cat "$WINEPREFIX.boot.log")"
    # Windows has these faces; here IPAPGothic, metric-compatible with the first, stands for both.
    local face
    for face in 'ＭＳ Ｐゴシック' 'MS UI Gothic'; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d IPAPGothic /f \
            >>"$WINEPREFIX.boot.log" 2>&1 || fail "could not set the font replacements"
    done
    # A fresh prefix knows no file type for pages; Wine's browser hands them to the desktop's
    # opener (xdg-open).
    wine reg add 'HKCR\.html' /ve /t REG_SZ /d htmlfile /f >>"$WINEPREFIX.boot.log" 2>&1 ||
        fail "could not register .html"
}

start_probe() {
    coproc PROBE { exec wine "$1" serve 2>"$2"; }
    # Plain descriptors of its pipes, which command substitutions see too (the coprocess's own
    # are closed in subshells).
    exec {probe_in}>&"${PROBE[1]}" {probe_out}<&"${PROBE[0]}"
}

probe() {
    local IFS=$'\t' line
    printf '%s\n' "$*" >&"$probe_in"
    while IFS= read -r -t 60 line <&"$probe_out"; do
        case $line in
            "end "*) return "${line#end }" ;;
        esac
        printf '%s\n' "$line"
    done
    fail "the probe did not answer: $*"
}
