#include "platform/WinApi.h"

bool ShellSucceeded(HINSTANCE result) {
    return reinterpret_cast<std::uintptr_t>(result) > 32;
}
