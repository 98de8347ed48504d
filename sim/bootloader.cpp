/*
 * Plays a firmware update as a state machine that has no timer of its own. control() and
 * download() move phase_ and note when activation, clearing and verification end; flagsAt()
 * compares those times with the clock, so a flag appears simply because a later request asks. The
 * usual course is activate, clear, download, boot and then finishInstall() from the owner; leave()
 * aborts it from any phase. The public methods lock the non-recursive mutex_, so they must not
 * call each other, while the private helpers expect it to be held.
 */
#include "sim/bootloader.h"

#include <utility>

namespace soltara::sim {

Bootloader::Bootloader(const BootloaderOptions& options, TimeScale timeScale,
                       std::function<Clock::time_point()> clock)
    : activateMs_(options.activateMs),
      clearMs_(options.clearMs),
      clearInBackground_(options.clearInBackground),
      verifyMs_(options.verifyMs),
      errors_(options.errors),
      timeScale_(timeScale),
      clock_(std::move(clock))
{}

Bootloader::Reply Bootloader::control(std::uint32_t command)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = clock_();
    // The gates below read the flags without a step, so forced error bits do not decide whether a
    // command is accepted; the boot checks its own forced errors afterwards.
    const std::uint32_t flags = flagsAt(now, std::nullopt);
    switch (command) {
        case 0:
            break;
        case 1:
            // A second activate in a later phase just reads the flags; it neither restarts the
            // activation time nor loses a download.
            if (phase_ == Phase::Application) {
                phase_ = Phase::Activate;
                activeAt_ = after(activateMs_, now);
                discardDownload();
            }
            break;
        case 2: {
            if (!(flags & boot_flag::kActive)) {
                return {flagsAt(now, stepOf(phase_)) | boot_flag::kUnspecified};
            }
            // Erasing the update memory blocks the device's answer until it is done.
            phase_ = Phase::Clear;
            discardDownload();
            clearedAt_ = after(clearMs_, now);
            if (clearInBackground_) {
                return {flagsAt(now, BootloaderStep::Clear)};
            }
            // The blocking clear answers with the flags as they will be when it ends: with clearMs
            // 3500 and no forced errors that is 0x3, held back 3500 ms. The delay stays in device
            // time because the caller scales it. In the background variant the answer is 0x1 at
            // once, and 0x3 can be read 3500 ms later.
            return {flagsAt(*clearedAt_, BootloaderStep::Clear), std::chrono::milliseconds(clearMs_)};
        }
        case 4: {
            if (!(flags & boot_flag::kVerified)) {
                return {flagsAt(now, stepOf(phase_)) | boot_flag::kUnspecified};
            }
            // With an error forced for the boot step the phase stays at Boot, where the verified
            // flag still holds, so the boot command can be sent again.
            phase_ = Phase::Boot;
            Reply reply{flagsAt(now, BootloaderStep::Boot)};
            // An error at the boot (say the decryption failed) leaves the running application.
            if (!(reply.flags & boot_flag::kErrors)) {
                phase_ = Phase::Install;
                reply.install = true;
            }
            return reply;
        }
        default:
            return {flagsAt(now, stepOf(phase_)) | boot_flag::kUnspecified};
    }
    return {flagsAt(now, stepOf(phase_))};
}

Bootloader::Reply Bootloader::download(std::string_view records)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = clock_();
    if (!(flagsAt(now, std::nullopt) & boot_flag::kCleared)) {
        return {flagsAt(now, stepOf(phase_)) | boot_flag::kUnspecified};
    }
    if (phase_ == Phase::Clear) {
        phase_ = Phase::Download;
    }
    // After a faulty record the rest of the file is worthless: only a new clear starts over.
    if (!faultyRecord_) {
        if (image_.add(records) != HexImage::Fault::None) {
            faultyRecord_ = true;
        } else if (image_.isComplete() && !verifiedAt_) {
            // Set once: records after the end-of-file record must not restart the verification
            // time.
            verifiedAt_ = after(verifyMs_, now);
        }
    }
    // Worked out before the phase moves on, so the answer to the last records still carries the
    // errors forced for the download; those for the verification show from the next flag request.
    const Reply reply{flagsAt(now, BootloaderStep::Download)};
    if (verifiedAt_ && phase_ == Phase::Download) {
        phase_ = Phase::Verify;
    }
    return reply;
}

bool Bootloader::isActive() const
{
    std::lock_guard lock(mutex_);
    return phase_ != Phase::Application;
}

bool Bootloader::finishInstall()
{
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Install) {
        return false;
    }
    phase_ = Phase::Application;
    // image_ stays, so what was installed can still be read until the next activation discards it.
    clearedAt_.reset();
    verifiedAt_.reset();
    ++boots_;
    return true;
}

void Bootloader::leave()
{
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Application) {
        phase_ = Phase::Application;
        discardDownload();
    }
}

void Bootloader::setErrors(BootloaderStep step, std::uint32_t flags)
{
    std::lock_guard lock(mutex_);
    errors_[step] = flags;
}

std::map<std::uint32_t, std::uint8_t> Bootloader::image() const
{
    std::lock_guard lock(mutex_);
    return image_.bytes();
}

int Bootloader::recordCount() const
{
    std::lock_guard lock(mutex_);
    return image_.recordCount();
}

int Bootloader::bootCount() const
{
    std::lock_guard lock(mutex_);
    return boots_;
}

std::uint32_t Bootloader::flagsAt(Clock::time_point at, std::optional<BootloaderStep> step) const
{
    if (phase_ == Phase::Application) {
        return 0;
    }
    std::uint32_t flags = 0;
    if (at >= activeAt_) {
        flags |= boot_flag::kActive;
    }
    if (clearedAt_ && at >= *clearedAt_) {
        flags |= boot_flag::kCleared;
    }
    if (verifiedAt_ && at >= *verifiedAt_ && !faultyRecord_) {
        flags |= boot_flag::kVerified;
    }
    if (faultyRecord_) {
        flags |= boot_flag::kChecksum;
    }
    if (step) {
        const auto forced = errors_.find(*step);
        if (forced != errors_.end()) {
            flags |= forced->second;
        }
    }
    return flags;
}

std::optional<BootloaderStep> Bootloader::stepOf(Phase phase) const
{
    switch (phase) {
        case Phase::Application:
            return std::nullopt;
        case Phase::Activate:
            return BootloaderStep::Activate;
        case Phase::Clear:
            return BootloaderStep::Clear;
        case Phase::Download:
            return BootloaderStep::Download;
        case Phase::Verify:
            return BootloaderStep::Verify;
        case Phase::Boot:
        case Phase::Install:
            return BootloaderStep::Boot;
    }
    return std::nullopt;
}

Bootloader::Clock::time_point Bootloader::after(int deviceMs, Clock::time_point from) const
{
    return from +
           std::chrono::duration_cast<Clock::duration>(timeScale_.real(std::chrono::milliseconds(deviceMs)));
}

void Bootloader::discardDownload()
{
    // activeAt_ is left alone: a clear starts the download over without a new activation.
    clearedAt_.reset();
    verifiedAt_.reset();
    faultyRecord_ = false;
    image_.clear();
}

}  // namespace soltara::sim
