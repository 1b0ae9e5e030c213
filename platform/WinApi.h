#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The few desktop API names the window code calls, with the meaning they have on Windows. The
// types have the shapes the Windows headers give them, so a backend may see both; the constants
// step aside where those headers have defined them already.

/// A window, as the desktop API names it: an opaque handle the backend gives out.
struct HWND__;
using HWND = HWND__*;
/// Message parameters.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
/// A shell call's result: an opaque value, above 32 (as a number) on success.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

#ifndef WM_NEXTDLGCTL
/// Moves the focus in a window: wParam 0 to the next control, 1 to the previous one (lParam 0).
inline constexpr unsigned WM_NEXTDLGCTL = 0x0028;
#endif

/// Sent to the window whenever the control under the mouse pointer changes.
inline constexpr unsigned CM_MOUSELEAVE = 0xB014;

#ifndef SW_SHOWNORMAL
/// How a program opened by the shell shows its window.
inline constexpr int SW_SHOWNORMAL = 1;
#endif

/// A message as a window's handler receives it.
struct TMessage {
    /// The message's number.
    unsigned Msg;
    /// Its first parameter.
    WPARAM WParam;
    /// Its second parameter.
    LPARAM LParam;
    /// What the handler answers.
    std::intptr_t Result;
};

/// Queues message for window; it is handled after the current event has finished. Only
/// WM_NEXTDLGCTL with lParam 0 is understood. Returns whether it was queued.
bool PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);

/// Hands file (an address, or a file path in the system's form: bytes on Linux, UTF-8 on Windows)
/// to the desktop with the verb operation: only "Open" is offered (it opens the address or file in
/// the user's default program), and parameters and directory must be empty. Returns above 32 (as
/// a number) when the desktop took it.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

/// Whether a shell call's result means success.
bool ShellSucceeded(HINSTANCE result);

/// The last-write time of the file at path (the system's form of a path: bytes on Linux, UTF-8 on
/// Windows, as DataFilePath gives it), in local time, packed as PackDateTime does. -1 when there
/// is no such file (a folder does not count) or its time does not fit the form.
int FileAge(const std::string& path);

/// A local file as the desktop opens it.
struct LocalFile {
    /// What ShellExecuteA is handed to open it: a file address on Linux (FileUrl), the path itself
    /// (UTF-8) on Windows.
    std::string address;
    /// Its absolute, plain path, in the system's form, as a message names it.
    std::string path;
    /// Whether it is a regular file (a folder is not).
    bool isFile;
};

/// The file at path (the system's form of a path; ".." steps allowed), made absolute and plain,
/// with symbolic links resolved where it exists.
LocalFile LocalFileAt(const std::string& path);

/// A file address for an absolute path (bytes): "file://" and the path with every byte other
/// than an unreserved character or '/' percent-encoded, so it is plain ASCII.
std::string FileUrl(std::string_view path);
