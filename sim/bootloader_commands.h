#pragma once

#include <cstddef>

#include "sim/bootloader.h"
#include "sim/command_family.h"
#include "sim/family_context.h"

namespace soltara::sim {

/// The firmware update's requests: bootloader control ("?BC") and the download ("?BS"). Both are
/// answered with the bootloader's flag word.
class BootloaderCommands final : public CommandFamily
{
public:
    explicit BootloaderCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

    /// The most HEX file characters one download carries.
    static constexpr std::size_t kMaxDownload = 576;

private:
    static CommandOutcome answer(const Bootloader::Reply& reply);

    Bootloader& bootloader_;
};

}  // namespace soltara::sim
