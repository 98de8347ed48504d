// Every parameter the program's binding table reads or writes exists in the virtual device, with the
// type the table's display rules imply, and is writable exactly where the window has an entry.
#include <gtest/gtest.h>

#include "presentation/binding_table.h"
#include "sim/device_parameters.h"
#include "sim/parameter_store.h"

using namespace soltara;

TEST(BoundParameters, KnownToTheDeviceWithTheImpliedType)
{
    const sim::ParameterStore store(sim::deviceParameterDefinitions(sim::DeviceIdentity{}));
    for (const auto& entry : presentation::bindingTable()) {
        SCOPED_TRACE(entry.labelName);
        // Choices, whole-number displays and scaled integers (hundredths, tenths) are integers.
        const bool integer = entry.kind == presentation::EntryKind::Choice || entry.NbDeci == 0 ||
                             (entry.Factor > 0 && entry.Factor < 1);
        const auto definition = store.definition(sim::serviceKey(entry.ParID, entry.Inst));
        ASSERT_TRUE(definition.has_value());
        EXPECT_EQ(definition->type, integer ? sim::ValueType::Integer : sim::ValueType::Float);
        if (entry.kind != presentation::EntryKind::Monitored) {
            EXPECT_EQ(definition->access, sim::Access::ReadWrite);
        }
    }
}
