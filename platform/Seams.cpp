/*
 * Keeps three replaceable hooks, each in a static that a setter overwrites and a query looks at.
 * With a hook set, the query calls it and answers for it; with an empty one, it tells the caller
 * to go on.
 */
#include "platform/Seams.h"

#include <utility>

namespace {

std::function<void(const ShownDialog&)>& DialogHook() {
    static std::function<void(const ShownDialog&)> hook;
    return hook;
}

std::function<bool(const std::string&)>& OpenUrlHook() {
    static std::function<bool(const std::string&)> hook;
    return hook;
}

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void SetDialogHook(std::function<void(const ShownDialog&)> hook) {
    DialogHook() = std::move(hook);
}

void SetOpenUrlHook(std::function<bool(const std::string&)> hook) {
    OpenUrlHook() = std::move(hook);
}

bool DialogHooked(const ShownDialog& dialog) {
    if (!DialogHook()) {
        return false;
    }
    DialogHook()(dialog);
    return true;
}

// An answer of false is still an answer: the hook refused the address. Only nothing sends the
// caller on.
std::optional<bool> OpenUrlHooked(const std::string& address) {
    if (!OpenUrlHook()) {
        return std::nullopt;
    }
    return OpenUrlHook()(address);
}

void SetBeepHook(std::function<void()> hook) {
    BeepHook() = std::move(hook);
}

bool BeepHooked() {
    if (!BeepHook()) {
        return false;
    }
    BeepHook()();
    return true;
}
