#pragma once

#include <memory>
#include <vector>

#include "feature/feature_module.h"

namespace soltara::params {
class LimitCache;
}

namespace soltara {

using FeatureModules = std::vector<std::unique_ptr<feature::FeatureModule>>;

/// Every feature of the program, built on the shared context in the order of their dependencies;
/// the program installs their steps in this order and releases them in the reverse one. A new
/// feature adds its module here.
FeatureModules buildFeatureModules(feature::ModuleContext& context, params::LimitCache& limits);

}  // namespace soltara
