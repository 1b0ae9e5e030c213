#include "platform/ScopeExit.h"

#include <cstdio>
#include <stdexcept>

#include "platform/Forms.h"

void ReportClosingFailure(const std::exception_ptr& failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // The error box as for any failure of a handler; the terminal when even that fails.
        try {
            if (Application) {
                Application->ShowException(error);
                return;
            }
        } catch (...) {
        }
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
        std::fputs("a closing step failed\n", stderr);
    }
}
