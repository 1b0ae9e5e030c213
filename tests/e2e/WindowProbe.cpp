// Reads a running program's windows from outside, as a screen reader would: a top-level window
// found by its caption, and each of its child windows with its class, text, place, and state.
// Runs under the same Wine server as the program, so it sees its windows.
// Usage:
//   WindowProbe wait CAPTION [SECONDS]   exit 0 once a shown window has that caption, else 1
//   WindowProbe gone CAPTION [SECONDS]   exit 0 once no shown window has that caption, else 1
//   WindowProbe hold PATH                opens the file at PATH for writing (others may read and
//                                        write it) and keeps it open: another Windows program
//                                        writing it (serve only)
//   WindowProbe release PATH             closes it again (serve only)
//   WindowProbe serve                    the commands above, one a line on standard input
//                                        (UTF-8, the arguments separated by TABs), each
//                                        answered by its output and a line "end STATUS"
//   WindowProbe dump CAPTION             the window and its children, one line each (UTF-8):
//       window TAB caption TAB client width x height TAB its left,top on the screen TAB the
//         whole window's left,top,width,height on the screen
//       CLASS TAB text TAB left,top,width,height in the parent's client area TAB flags
//     flags: v visible, d disabled, f focus, t tab stop; a list view adds its row count and
//     selected rows ("rows=N selected=M").
// Exit 2 on a usage error.

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

void Print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

std::wstring TextOf(HWND window) {
    // WM_GETTEXT crosses processes; the length first, so a long text comes whole.
    const auto length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got = ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                    reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    ::GetClassNameW(window, name, 128);
    return name;
}

struct Found {
    std::wstring caption;
    HWND window = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    if (::IsWindowVisible(window) && TextOf(window) == found->caption) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindShown(const std::wstring& caption) {
    Found found{caption};
    ::EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

struct DumpState {
    HWND top;
    HWND focus;
};

BOOL CALLBACK DumpChild(HWND child, LPARAM data) {
    const auto* state = reinterpret_cast<DumpState*>(data);
    if (::GetParent(child) != state->top) {
        return TRUE;  // children of children (a list view's header) are the control's own
    }
    RECT bounds{};
    ::GetWindowRect(child, &bounds);
    ::MapWindowPoints(HWND_DESKTOP, state->top, reinterpret_cast<POINT*>(&bounds), 2);
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    std::string flags;
    if (style & WS_VISIBLE) {
        flags += 'v';
    }
    if (style & WS_DISABLED) {
        flags += 'd';
    }
    if (child == state->focus) {
        flags += 'f';
    }
    if (style & WS_TABSTOP) {
        flags += 't';
    }
    const std::wstring className = ClassOf(child);
    std::string extra;
    if (className == WC_LISTVIEWW) {
        extra = "\trows=" + std::to_string(::SendMessageW(child, LVM_GETITEMCOUNT, 0, 0)) +
                " selected=" + std::to_string(::SendMessageW(child, LVM_GETSELECTEDCOUNT, 0, 0));
    }
    char place[64];
    std::snprintf(place, sizeof place, "%ld,%ld,%ld,%ld", bounds.left, bounds.top,
                  bounds.right - bounds.left, bounds.bottom - bounds.top);
    Print(Utf8(className) + "\t" + Utf8(TextOf(child)) + "\t" + place + "\t" + flags + extra);
    return TRUE;
}

int Dump(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    RECT frame{};
    ::GetWindowRect(window, &frame);
    char line[160];
    std::snprintf(line, sizeof line, "\t%ldx%ld\t%ld,%ld\t%ld,%ld,%ld,%ld", client.right,
                  client.bottom, origin.x, origin.y, frame.left, frame.top,
                  frame.right - frame.left, frame.bottom - frame.top);
    Print("window\t" + Utf8(TextOf(window)) + line);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    DumpState state{window, info.hwndFocus};
    ::EnumChildWindows(window, DumpChild, reinterpret_cast<LPARAM>(&state));
    return 0;
}

// Polls until shown says what is wanted, for at most seconds.
template <class Check>
int WaitUntil(Check check, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    for (;;) {
        if (check()) {
            return 0;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int Run(const std::vector<std::wstring>& args) {
    if (args.size() < 2) {
        std::fprintf(
            stderr,
            "usage: WindowProbe wait|gone|dump CAPTION [SECONDS] | hold|release PATH | serve\n");
        return 2;
    }
    const std::wstring& command = args[0];
    const std::wstring& caption = args[1];
    const double seconds = args.size() > 2 ? std::wcstod(args[2].c_str(), nullptr) : 10.0;
    if (command == L"wait") {
        return WaitUntil([&] { return FindShown(caption) != nullptr; }, seconds);
    }
    if (command == L"gone") {
        return WaitUntil([&] { return FindShown(caption) == nullptr; }, seconds);
    }
    if (command == L"dump") {
        const HWND window = FindShown(caption);
        return window ? Dump(window) : 1;
    }
    static std::map<std::wstring, HANDLE> held;
    if (command == L"hold") {
        const HANDLE file =
            ::CreateFileW(caption.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 1;
        }
        held[caption] = file;
        return 0;
    }
    if (command == L"release") {
        const auto found = held.find(caption);
        if (found == held.end()) {
            return 1;
        }
        ::CloseHandle(found->second);
        held.erase(found);
        return 0;
    }
    std::fprintf(stderr, "WindowProbe: unknown command %s\n", Utf8(command).c_str());
    return 2;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// One command a line, for as long as standard input lasts: a script asks many questions without
// starting a program for each.
int Serve() {
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            std::vector<std::wstring> args;
            std::size_t start = 0;
            for (;;) {
                const std::size_t tab = line.find('\t', start);
                args.push_back(Wide(line.substr(start, tab - start)));
                if (tab == std::string::npos) {
                    break;
                }
                start = tab + 1;
            }
            Print("end " + std::to_string(Run(args)));
        }
    }
    return 0;
}

}  // namespace

// Wide arguments, so a caption in Japanese arrives whole whatever the code page.
int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve") {
        return Serve();
    }
    return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
