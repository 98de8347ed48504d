#pragma once

#include <QString>

namespace soltara {

inline constexpr double kProgramVersion = 2.0;

/// The version as the title and "--version" show it: "%0.2f", so 2.00.
inline QString programVersionText() { return QString::asprintf("%0.2f", kProgramVersion); }

}  // namespace soltara
