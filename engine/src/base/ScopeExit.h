// Runs a function when the scope ends, also when an exception leaves it: keeps the
// engine's "dispatch in progress" counters right when a callback throws.
#pragma once

#include <utility>

namespace engine::detail {

template <class Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : function_(std::move(function)) {}
    ~ScopeExit() { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function function_;
};

}  // namespace engine::detail
