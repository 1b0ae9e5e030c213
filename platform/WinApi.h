#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

/// A window, as the desktop API names it.
using HWND = QWidget*;
/// Message parameters.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
/// A shell call's result; above 32 means success.
using HINSTANCE = std::intptr_t;

/// Moves the focus in a window: wParam 0 to the next control, 1 to the previous one (lParam 0).
inline constexpr unsigned WM_NEXTDLGCTL = 0x0028;

/// Sent to the window whenever the control under the mouse pointer changes.
inline constexpr unsigned CM_MOUSELEAVE = 0xB014;

/// How a program opened by the shell shows its window.
inline constexpr int SW_SHOWNORMAL = 1;

/// A message as a window's handler receives it.
struct TMessage {
    unsigned Msg;
    WPARAM WParam;
    LPARAM LParam;
    std::intptr_t Result;
};

/// Queues message for window; it is handled after the current event has finished. Only the
/// messages above are understood. Returns whether it was queued.
bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);

/// Hands file (CP932), an address or a file path, to the desktop with the verb operation: only
/// "Open" is offered (it opens the address or file in the user's default program), and
/// parameters and directory must be empty. Returns above 32 when the desktop took it.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

/// The last-write time of the file at path (CP932), in local time, packed as a date-and-time
/// value (date in the upper 16 bits: years since 1980 in bits 9-15, month in bits 5-8, day in bits
/// 0-4; time in the lower 16 bits: hours in 11-15, minutes in 5-10, seconds / 2 in 0-4).
/// -1 when there is no such file (a folder does not count) or its time does not fit the form.
int FileAge(const std::string& path);
