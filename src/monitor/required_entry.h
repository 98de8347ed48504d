#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "presentation/parameter_set.h"

namespace soltara::monitor {

/// The index of a parameter-set entry the monitor reads; a name the set lacks is a fault of the
/// program, found when it is built.
inline std::size_t requiredEntry(const presentation::ParameterSet& set, const char* name)
{
    const auto index = set.indexOf(QLatin1String(name));
    if (!index) {
        throw std::logic_error(std::string("the parameter set has no entry ") + name);
    }
    return *index;
}

}  // namespace soltara::monitor
