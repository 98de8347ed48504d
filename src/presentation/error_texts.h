#pragma once

#include <cstdint>

#include <QString>

namespace soltara::presentation {

/// The description of a device error number; "..." for a number without one.
QString GetErrorText(std::int32_t ErrorNumber);

}  // namespace soltara::presentation
