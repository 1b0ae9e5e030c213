#!/bin/sh
# Runs a Windows program under Wine for CTest, quietly: Wine's own diagnostics would mix with the
# program's standard error unless the caller asks for them with WINEDEBUG.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
exec "${MITSUKETAROU_WINE:-wine}" "$@"
