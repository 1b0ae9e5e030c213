// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Seams.h"
#include "text/Cp932.h"
#include "text/WideText.h"

namespace {

// The window a box belongs to: the program's active window, or else any window of the program
// that is shown, so the box disables it while it is up. Before there is a window, none.
HWND BoxOwner() {
    if (const HWND active = ::GetActiveWindow()) {
        return active;
    }
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            if (::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
                *reinterpret_cast<HWND*>(data) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void ShowError(const std::string& captionUtf8, const std::string& textUtf8) {
    if (DialogHooked({ShownDialog::Kind::Error, captionUtf8, textUtf8})) {
        return;
    }
    const HWND owner = BoxOwner();
    // Without an owner the box must still keep the program's windows from being used.
    const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
    ::MessageBoxW(owner, WideFromUtf8(textUtf8).c_str(), WideFromUtf8(captionUtf8).c_str(),
                  MB_OK | MB_ICONSTOP | modality | MB_SETFOREGROUND);
}

// The information dialog, laid out as the desktop's message dialogs are: the icon at the top
// left, the text beside it wrapped at half the screen's width, one OK button centred below, the
// whole centred on the screen. Sizes follow the message font in dialog units.
struct InfoDialog {
    std::wstring text;
    HFONT font = nullptr;
};

constexpr int OkButtonId = IDOK;

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* info = reinterpret_cast<InfoDialog*>(lParam);
            ::SetWindowTextW(dialog, L"情報");
            const HDC dc = ::GetDC(dialog);
            const HGDIOBJ oldFont = ::SelectObject(dc, info->font);
            TEXTMETRICW metrics{};
            ::GetTextMetricsW(dc, &metrics);
            const int unitX = std::max<int>(metrics.tmAveCharWidth, 1);
            const int unitY = std::max<int>(metrics.tmHeight, 1);
            const auto dluX = [&](int units) { return ::MulDiv(units, unitX, 4); };
            const auto dluY = [&](int units) { return ::MulDiv(units, unitY, 8); };
            const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
            const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
            RECT textRect{0, 0, screenWidth / 2, 0};
            ::DrawTextW(dc, info->text.c_str(), static_cast<int>(info->text.size()), &textRect,
                        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            ::SelectObject(dc, oldFont);
            ::ReleaseDC(dialog, dc);

            const int margin = dluX(8);
            const int iconSize = ::GetSystemMetrics(SM_CXICON);
            const int textLeft = margin + iconSize + dluX(10);
            const int textWidth = textRect.right - textRect.left;
            const int textHeight = textRect.bottom - textRect.top;
            const int buttonWidth = dluX(50);
            const int buttonHeight = dluY(14);
            const int contentHeight = std::max(iconSize, textHeight);
            const int clientWidth =
                std::max(textLeft + textWidth + margin, buttonWidth + 2 * margin);
            const int buttonTop = dluY(8) + contentHeight + dluY(8);
            const int clientHeight = buttonTop + buttonHeight + dluY(8);

            const auto instance =
                reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
            const HWND icon =
                ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                                  dluY(8), iconSize, iconSize, dialog, nullptr, instance, nullptr);
            ::SendMessageW(icon, STM_SETICON,
                           reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);
            const HWND label = ::CreateWindowExW(
                0, L"STATIC", info->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                textLeft, dluY(8) + (contentHeight - textHeight) / 2, textWidth, textHeight, dialog,
                nullptr, instance, nullptr);
            const HWND ok = ::CreateWindowExW(
                0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                (clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight, dialog,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(OkButtonId)), instance, nullptr);
            for (const HWND control : {label, ok}) {
                ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
            }

            RECT frame{0, 0, clientWidth, clientHeight};
            ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(dialog, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(::GetWindowLongW(dialog, GWL_EXSTYLE)));
            const int width = frame.right - frame.left;
            const int height = frame.bottom - frame.top;
            ::SetWindowPos(dialog, nullptr, std::max(0, (screenWidth - width) / 2),
                           std::max(0, (screenHeight - height) / 2), width, height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            ::SetFocus(ok);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            // OK, Enter (the default button) and Esc (IDCANCEL) all answer OK.
            if (LOWORD(wParam) == OkButtonId || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, OkButtonId);
                return TRUE;
            }
            break;
        case WM_CLOSE:
            ::EndDialog(dialog, OkButtonId);
            return TRUE;
        default:
            break;
    }
    return FALSE;
}

// An empty dialog template: the dialog's controls are made when it starts, sized to its text.
struct alignas(4) EmptyDialogTemplate {
    DLGTEMPLATE head;
    WORD menu;
    WORD windowClass;
    WORD title;
};

void ShowInformation(const std::string& textUtf8) {
    if (DialogHooked({ShownDialog::Kind::Information, "情報", textUtf8})) {
        return;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    InfoDialog info{WideFromUtf8(textUtf8), ::CreateFontIndirectW(&metrics.lfMessageFont)};
    EmptyDialogTemplate dialogTemplate{};
    dialogTemplate.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &dialogTemplate.head, BoxOwner(),
                              InfoDialogProc, reinterpret_cast<LPARAM>(&info));
    ::DeleteObject(info.font);
}

}  // namespace

void ShowErrorBox(const std::string& caption, const std::string& text) {
    ShowError(Cp932ToUtf8(caption), Cp932ToUtf8(text));
}

void ShowErrorBoxUtf8(std::string_view caption, std::string_view text) {
    ShowError(std::string(caption), std::string(text));
}

int MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgBtn, int) {
    ShowInformation(Cp932ToUtf8(text));
    return mrOk;
}
