#pragma once

#include <type_traits>
#include <utility>

namespace Quenvaro {

/// Runs the body of an export and answers `failure` if anything is thrown (running out of memory is the one
/// thing the library lets throw): no exception crosses into the host.
template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

/// The same for exports that answer nothing.
template <class Body>
void Guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace Quenvaro
