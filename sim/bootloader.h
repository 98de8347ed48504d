#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "sim/bootloader_options.h"
#include "sim/hex_image.h"
#include "sim/time_scale.h"

namespace soltara::sim {

/// The device's firmware update: activation, clearing the update memory, the download, its
/// verification and the boot into the new application. Flags that come with time are worked out
/// from when their step began, so nothing has to tick. Thread-safe.
class Bootloader
{
public:
    using Clock = std::chrono::steady_clock;

    /// What a bootloader request gets.
    struct Reply
    {
        std::uint32_t flags = 0;
        std::chrono::milliseconds delay{0};  ///< device time the answer is held back
        bool install = false;                ///< after the answer: silent, then the new application runs
    };

    explicit Bootloader(const BootloaderOptions& options, TimeScale timeScale = TimeScale(),
                        std::function<Clock::time_point()> clock = Clock::now);

    /// "?BC": 0 the flag word, 1 activate, 2 clear the update memory, 4 boot.
    Reply control(std::uint32_t command);
    /// "?BS": records of the HEX file.
    Reply download(std::string_view records);

    /// From activation until the new application runs or a reset.
    bool isActive() const;
    /// The install after the boot command is over; false when none was going on.
    bool finishInstall();
    /// A reset leaves the bootloader and drops what was downloaded.
    void leave();

    void setErrors(BootloaderStep step, std::uint32_t flags);
    std::map<std::uint32_t, std::uint8_t> image() const;
    int recordCount() const;
    int bootCount() const;

private:
    enum class Phase { Application, Activate, Clear, Download, Verify, Boot, Install };

    /// The flag word at `at` for an answer given in `step`; caller holds the mutex.
    std::uint32_t flagsAt(Clock::time_point at, std::optional<BootloaderStep> step) const;
    std::optional<BootloaderStep> stepOf(Phase phase) const;
    Clock::time_point after(int deviceMs, Clock::time_point from) const;
    void discardDownload();

    mutable std::mutex mutex_;
    const int activateMs_;
    const int clearMs_;
    const bool clearInBackground_;
    const int verifyMs_;
    std::map<BootloaderStep, std::uint32_t> errors_;
    const TimeScale timeScale_;
    const std::function<Clock::time_point()> clock_;

    Phase phase_ = Phase::Application;
    Clock::time_point activeAt_;
    std::optional<Clock::time_point> clearedAt_;
    std::optional<Clock::time_point> verifiedAt_;
    bool faultyRecord_ = false;
    HexImage image_;
    int boots_ = 0;
};

}  // namespace soltara::sim
