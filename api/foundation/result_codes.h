#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

/// The three answers of every operation that reports success or failure. Success is -1 so that a handle
/// (at least 1) and a result never collide.
inline constexpr int kResultSuccess = KYREL_RESULT_SUCCESS;
inline constexpr int kResultError = KYREL_RESULT_ERROR;
inline constexpr int kResultUnsupported = KYREL_RESULT_UNSUPPORTED;

}  // namespace Quenvaro
