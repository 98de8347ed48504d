/*
 * Compares the serial number read on this connection with the one remembered from the connection
 * before, and discards waiting writes unless both prove to be the same device. checkDevice() takes
 * the serial from the parameter set, so the set must already hold the values of the new
 * connection. The action flags and the set's pending values are shared state: anyPending() and
 * dropAll() must cover the same list, or a write could survive a change of device or be dropped
 * without a message.
 */
#include "presentation/pending_writes_guard.h"

#include <utility>

#include "common/notifier.h"
#include "common/pending_actions.h"
#include "link/device_link.h"
#include "presentation/parameter_set.h"

namespace soltara::presentation {
namespace {

constexpr char kSerialNumberLabel[] = "labelM_PAR_VER_HW_SERNR";

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

}  // namespace

PendingWritesGuard::PendingWritesGuard(ParameterSet& parameterSet, PendingActions& pending,
                                       link::DeviceLink& deviceLink, Notifier& messages)
    : set(parameterSet), actions(pending), link(deviceLink), notifier(messages)
{}

void PendingWritesGuard::checkDevice()
{
    // A connection lost while reading has not shown whose device it is; the next one decides.
    if (!link.gbServiceComOK()) {
        return;
    }
    const ParameterEntry* entry = set.find(QLatin1String(kSerialNumberLabel));
    const QString serial = entry ? entry->shown.trimmed() : QString();
    // Stored even when nothing is pending, so the next check compares with this connection and not
    // with an older one.
    const auto previous = std::exchange(lastSerial, serial);
    // Only a serial number read as a number proves it is the same device.
    if (!previous || (*previous == serial && isWholeNumber(serial)) || !anyPending()) {
        // The first check has no previous serial and drops nothing. An empty serial seen twice is
        // equal but not a number, so pending writes are still dropped.
        return;
    }
    dropAll();
    notifier.showMessage(
        QStringLiteral("Write Configuration"),
        QStringLiteral("The pending changes were made for the device with serial number %1, but the "
                       "connected device has serial number %2.\nThey were dropped; nothing was written.")
            .arg(previous->isEmpty() ? QStringLiteral("(unknown)") : *previous,
                 serial.isEmpty() ? QStringLiteral("(unknown)") : serial),
        MessageIcon::Warning);
}

bool PendingWritesGuard::anyPending() const
{
    return actions.gbButton_WriteConfig_Clicked || actions.gbButton_SetAsFloatParameter ||
           actions.gbButton_SetAsintParameter || actions.gbButton_SendReset ||
           actions.bgButton_vexapar_File_String || actions.gbButton_AdsSelfTest1_Start ||
           set.hasPendingValues();
}

void PendingWritesGuard::dropAll()
{
    actions.gbButton_WriteConfig_Clicked = false;
    actions.gbButton_SetAsFloatParameter = false;
    actions.gbButton_SetAsintParameter = false;
    actions.gbButton_SendReset = false;
    actions.bgButton_vexapar_File_String = false;
    actions.gbButton_AdsSelfTest1_Start = false;
    set.dropPendingValues();
}

}  // namespace soltara::presentation
