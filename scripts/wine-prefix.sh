# Sourced by the Windows scripts: a Wine prefix of their own in a temporary folder, made once and
# used by every program of the run, and removed at the end. One wineserver stays up for the whole
# run (each program would otherwise start its own, about 3 s each); Wine's services are started
# here, away from the callers' pipes, so that no service holds a test's output open.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/mitsuketarou-wine.XXXXXX")
export WINEPREFIX
# shellcheck disable=SC2064  # the prefix is fixed now
trap "wineserver -k 2>/dev/null || true; rm -rf '$WINEPREFIX'" EXIT
export WINEDEBUG=${WINEDEBUG:--all}
# No downloads of Wine's browser and .NET runtime while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
wine_started=$(date +%s%N)
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
echo "Wine prefix $WINEPREFIX ready in $(( ($(date +%s%N) - wine_started) / 1000000 )) ms"
