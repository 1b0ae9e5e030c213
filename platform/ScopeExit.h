#pragma once

#include <exception>
#include <utility>

/// Hands a failure that left a closing part to the application's error report; never throws.
void ReportClosingFailure(const std::exception_ptr& failure) noexcept;

/// Runs its function when the scope ends, however it ends: the closing part of a handler. The
/// closing part never throws out of it: it may run while a failure is already on its way, where a
/// second one would end the program. A failure of its own is reported instead.
template <class Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ~ScopeExit() noexcept {
        try {
            m_function();
        } catch (...) {
            ReportClosingFailure(std::current_exception());
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function m_function;
};
