/*
 * Assembles the device's command families on one shared context, whose objects must outlive them
 * because a family may keep references; their order does not affect routing, which goes by prefix,
 * but it is the order in which their constructors run.
 */
#include "sim/device_commands.h"

#include "sim/bootloader_commands.h"
#include "sim/lookup_table_commands.h"
#include "sim/protocol_commands.h"
#include "sim/recorder_commands.h"
#include "sim/service_parameter_commands.h"
#include "sim/vexa_com_commands.h"

namespace soltara::sim {

std::vector<std::unique_ptr<CommandFamily>> deviceCommandFamilies(const FamilyContext& context)
{
    std::vector<std::unique_ptr<CommandFamily>> families;
    families.push_back(std::make_unique<ProtocolCommands>(context));
    families.push_back(std::make_unique<ServiceParameterCommands>(context));
    families.push_back(std::make_unique<VexaComCommands>(context));
    families.push_back(std::make_unique<BootloaderCommands>(context));
    families.push_back(std::make_unique<LookupTableCommands>(context));
    families.push_back(std::make_unique<RecorderCommands>(context));
    return families;
}

}  // namespace soltara::sim
