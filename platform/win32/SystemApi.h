#pragma once

// The Windows API as this backend sees it; every file of the backend includes this first. The
// layer's interface has functions of its own under the names PostMessageA and ShellExecuteA
// (platform/WinApi.h), which the window code calls; the system's functions of those names are set
// aside here, so both can be seen in one file. The backend itself calls only the wide (W)
// functions. The layer names its character set SHIFTJIS_CHARSET as well, so the system's macro of
// that name goes, and ShiftJisCharset stands for it.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#define PostMessageA SystemPostMessageA
#define ShellExecuteA SystemShellExecuteA
#include <windows.h>

#include <commctrl.h>
#include <imm.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>
#undef PostMessageA
#undef ShellExecuteA

/// The system's number of the Shift-JIS character set.
inline constexpr BYTE ShiftJisCharset = SHIFTJIS_CHARSET;
#undef SHIFTJIS_CHARSET
