#pragma once

#include <utility>

namespace soltara {

/// Clears a raised request and reports whether it was raised: the consuming side of every request
/// flag. A button or remote command only raises its flag; the owning step takes it first, then acts,
/// so a request raised again meanwhile is served in a later pass and two clicks before a pass make
/// one action.
inline bool takeRequest(bool& flag) { return std::exchange(flag, false); }

}  // namespace soltara
