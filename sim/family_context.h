#pragma once

#include <string>

#include "sim/bootloader.h"
#include "sim/lookup_table_unit.h"
#include "sim/parameter_store.h"
#include "sim/plant_model.h"
#include "sim/recorder.h"
#include "sim/vexa_table.h"

namespace soltara::sim {

/// What a command family may act on. Outlives the families built from it.
struct FamilyContext
{
    ParameterStore& store;
    PlantModel& plant;
    VexaTable& vexa;
    std::string identification;
    Bootloader& bootloader;
    LookupTableUnit& lookupTable;
    Recorder& recorder;
};

}  // namespace soltara::sim
