#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace soltara::sim {

/// The bits of the flag word every bootloader request is answered with.
namespace boot_flag {
constexpr std::uint32_t kActive = 0x1;    ///< ready for the update memory to be cleared
constexpr std::uint32_t kCleared = 0x2;   ///< ready for the download
constexpr std::uint32_t kVerified = 0x4;  ///< ready for the boot command
constexpr std::uint32_t kUnspecified = 0x8;
constexpr std::uint32_t kChecksum = 0x10;  ///< a faulty record in the download
constexpr std::uint32_t kIdentification = 0x20;
constexpr std::uint32_t kOtherBranch = 0x40;
constexpr std::uint32_t kTooOld = 0x80;
constexpr std::uint32_t kDecryption = 0x100;
constexpr std::uint32_t kTooNew = 0x200;
constexpr std::uint32_t kNotEncrypted = 0x400;
constexpr std::uint32_t kErrors = 0x7F8;
}  // namespace boot_flag

/// Where a firmware update stands; forced errors are set per step.
enum class BootloaderStep { Activate, Clear, Download, Verify, Boot };

constexpr std::array<std::string_view, 5> kBootloaderStepNames = {"activate", "clear", "download", "verify",
                                                                  "boot"};

constexpr std::optional<BootloaderStep> bootloaderStepNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kBootloaderStepNames.size(); ++i) {
        if (kBootloaderStepNames[i] == name) {
            return static_cast<BootloaderStep>(i);
        }
    }
    return std::nullopt;
}

struct BootloaderOptions
{
    int activateMs = 500;  ///< from "activate" to the active flag
    /// The clear's answer comes this late: beyond the program's normal time-out over Ethernet
    /// (3 s), well within the one it allows the clear (10 s over USB).
    int clearMs = 3500;
    /// Answers the clear at once and sets the cleared flag clearMs later, as a device that erases
    /// in the background does.
    bool clearInBackground = false;
    int verifyMs = 500;    ///< from the end-of-file record to the verified flag
    int installMs = 5000;  ///< silent after the boot command, then the new application starts
    int bootVersion = -1;  ///< version × 100 after the boot; -1: one above the running one
    int bootBuild = -1;    ///< build after the boot; -1: one above the running one
    /// Flag bits ORed into every answer given in a step, to play the device's errors.
    std::map<BootloaderStep, std::uint32_t> errors;
};

}  // namespace soltara::sim
