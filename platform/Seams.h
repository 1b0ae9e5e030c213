#pragma once

#include <functional>
#include <optional>
#include <string>

// The layer's test seams, all in one place. Each replaces only the last step, the call into the
// system (showing a modal box, handing an address to the desktop), so every check and every
// setting made before that step runs in the tests as well. The hooks are kept here for every
// backend; a backend asks them at its last step.

/// One modal box as it would appear to the user.
struct ShownDialog {
    /// Which of the program's boxes it is.
    enum class Kind { Error, Information };
    /// The box's kind.
    Kind kind;
    /// Its caption, as the title bar shows it (UTF-8).
    std::string caption;
    /// Its text, as shown (plain text, UTF-8).
    std::string text;
};

/// While a hook is set, modal boxes are handed to it instead of being shown, so tests never block
/// and can check what the user would have seen. An empty hook shows them again.
void SetDialogHook(std::function<void(const ShownDialog&)> hook);

/// While a hook is set, the address (UTF-8) the desktop would open goes to the hook instead, and
/// the hook's answer says whether it was opened. An empty hook opens addresses again.
void SetOpenUrlHook(std::function<bool(const std::string&)> hook);

/// For the backend, with a box built and about to be shown: hands it to the dialog hook and
/// returns true, or returns false when no hook is set and the box is to be shown.
bool DialogHooked(const ShownDialog& dialog);

/// For the backend, about to hand address (UTF-8) to the desktop: the open hook's answer, or
/// nothing when no hook is set and the address is to be opened.
std::optional<bool> OpenUrlHooked(const std::string& address);

/// While a hook is set, the system's beep (for input a box refuses) goes to the hook instead, so
/// tests can count it. An empty hook beeps again.
void SetBeepHook(std::function<void()> hook);

/// For the backend, about to beep: hands the beep to the hook and returns true, or returns false
/// when no hook is set and the system is to beep.
bool BeepHooked();
