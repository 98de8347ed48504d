/*
 * Runs the blocking passes over the parameter set, all built on walk(), which calls a body for
 * each index and then reads in one bulk request what the body queued. A body returns true to stop
 * the walk when the link is lost. Limits have to be read before values are checked or written,
 * because the cached type decides how a typed text becomes 32 bits. Accepted writes update the set
 * directly, without reading the value back.
 */
#include "presentation/parameter_walks.h"

#include <bit>

#include <QScopeGuard>

#include "common/notifier.h"
#include "common/number_format.h"
#include "link/device_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/error_texts.h"
#include "presentation/parameter_set.h"

namespace soltara::presentation {
namespace {

const QString kErrorNumber = QStringLiteral("label_CurrentErrorNumber");
const QString kErrorDescription = QStringLiteral("label_ErrorDescription");

}  // namespace

ParameterWalks::ParameterWalks(ParameterSet& parameterSet, link::DeviceLink& deviceLink,
                               params::ParameterCommands& parameterCommands, params::LimitCache& limitCache,
                               StatusLine& statusLine, std::function<void()> walkEnd)
    : set(parameterSet),
      link(deviceLink),
      commands(parameterCommands),
      limits(limitCache),
      status(statusLine),
      onWalkEnd(std::move(walkEnd)),
      bulk(deviceLink, parameterSet)
{}

template <class Body>
void ParameterWalks::walk(Kind kind, Body body)
{
    const QString rememberedStatus = status.text();
    // Polls and the walks of kind Other keep this text, so for them the status line is neither
    // changed nor restored.
    QString walkStatus = rememberedStatus;
    if (kind == Kind::Read) {
        walkStatus = QStringLiteral("Reading Parameter");
    } else if (kind == Kind::Write) {
        walkStatus = QStringLiteral("Writing Parameter");
    }
    if (walkStatus != rememberedStatus) {
        status.show(walkStatus);
    }
    bulk.clear();
    refusedWrites.clear();
    // Shown however the walk ends: the values written before a lost link are on the device.
    const auto reportRefusals = qScopeGuard([this, kind] {
        // Runs when walk() returns, after endWalk() on the full path. The number rises with each
        // write walk, even one without refusals, so a caller can tell a new report from the last
        // one.
        if (kind == Kind::Write) {
            lastWriteReport = {lastWriteReport.number + 1, refusedWrites};
        }
        if (!refusedWrites.isEmpty()) {
            link.notifier().showMessage(QStringLiteral("Error"),
                                        QStringLiteral("Write Configuration Error\nThe device refused:\n") +
                                            refusedWrites.join(QLatin1Char('\n')),
                                        MessageIcon::Error);
        }
    });

    for (std::size_t i = 0; i < set.size(); ++i) {
        if (body(i)) {
            // The link failure that stopped the walk has put its own text into the status line.
            bulk.clear();
            return;
        }
    }

    // Only the read and poll bodies queue entries; their values arrive here.
    bulk.BulkParMultipleValues();
    bulk.clear();

    // Must follow the bulk read, which brings in the error number. A missing entry or a text that
    // is no integer, such as "ERROR!", is looked up as number 0.
    if (kind == Kind::Poll) {
        bool ok = false;
        const ParameterEntry* errorNumber = set.find(kErrorNumber);
        const int number = errorNumber ? errorNumber->shown.toInt(&ok) : 0;
        set.report(kErrorDescription, GetErrorText(ok ? number : 0));
    }

    // A link failure during the bulk read has put its own text there: it must stay visible.
    if (status.text() == walkStatus && walkStatus != rememberedStatus) {
        status.show(rememberedStatus);
    }
    endWalk();
}

void ParameterWalks::readConfiguration()
{
    // Comes before the walk because showDeviceValue() stamps entries with the current count; an
    // entry that gets no value keeps its older number.
    set.beginRead();
    walk(Kind::Read, [this](std::size_t i) {
        bulk.add(i);
        return false;
    });
}

void ParameterWalks::pollMonitored()
{
    set.beginRead();
    walk(Kind::Poll, [this](std::size_t i) {
        if (set.at(i).binding->kind == EntryKind::Monitored) {
            bulk.add(i);
        }
        return false;
    });
}

void ParameterWalks::writePending()
{
    // Nothing can be written without a link: the pending values stay pending and the set keeps the
    // device's values (the caller reports the failed write).
    if (!link.gbServiceComOK()) {
        // Leaves before walk(), so the number in lastWrite() does not rise.
        return;
    }
    walk(Kind::Write, [this](std::size_t i) { return writeEntry(i); });
}

void ParameterWalks::validatePending()
{
    walk(Kind::Other, [this](std::size_t i) {
        set.validate(i);
        return false;
    });
}

void ParameterWalks::readLimits()
{
    walk(Kind::Other, [this](std::size_t i) {
        const BindingEntry& binding = *set.at(i).binding;
        // Choices are sent as item minus one, without clamping, so they need no limits.
        if (binding.kind == EntryKind::Choice) {
            return false;
        }
        commands.PAR_ReadLimitAndStore(binding.ParID, binding.Inst);
        // A failed limit read on a working link does not stop the walk; the next parameter is
        // still tried.
        return !link.gbServiceComOK();
    });
}

void ParameterWalks::endWalk()
{
    // Calling an empty std::function would throw.
    if (onWalkEnd) {
        onWalkEnd();
    }
}

bool ParameterWalks::writeEntry(std::size_t index)
{
    const ParameterEntry& entry = set.at(index);
    const BindingEntry& binding = *entry.binding;
    // Setting a pending text does not check the kind, so monitored entries are kept out here.
    if (!entry.hasPendingValue() || binding.kind == EntryKind::Monitored) {
        return false;
    }
    if (binding.kind == EntryKind::Choice) {
        const int item = entry.pendingChoice;
        // Undoes the shift made by the empty first item: item 3 is sent as 2. A pending choice is
        // at least 1, so the result is never negative.
        if (const auto written = commands.PAR_Set(binding.ParID, binding.Inst, item - 1); !written) {
            return refusedWrite(entry, written.failure());
        }
        set.setShown(index, entry.choices.value(item), entry.fullValue);
        set.clearPending(index);
        return false;
    }
    const auto limit = set.limits(index);
    // Without a type the text cannot be turned into bits. Nothing is sent, and the marker replaces
    // the typed text, also in the text box.
    if (!limit.isInteger() && !limit.isFloat()) {
        set.setPendingText(index, QStringLiteral("Typ Err"));
        return false;
    }
    const auto raw = set.valueToSend(index, Rounding::HalfEven);
    // A text that yields no value stays pending and is not listed as refused.
    if (!raw) {
        return false;
    }
    if (const auto written = commands.PAR_Set(binding.ParID, binding.Inst, static_cast<std::int32_t>(*raw));
        !written) {
        return refusedWrite(entry, written.failure());
    }
    if (limit.isInteger()) {
        // Shows what was sent, after rounding and clamping, not what was typed. With a raw value
        // of 1234, a factor of 0.01 and one decimal, the label shows 12.3 and the full value is
        // 12.34. Negative decimals select the general format.
        const double shown = static_cast<std::int32_t>(*raw) * binding.Factor;
        set.setShown(index,
                     binding.NbDeci < 0 ? numfmt::formatGeneralDouble(shown)
                                        : numfmt::formatFixed(shown, binding.NbDeci),
                     numfmt::formatGeneralDouble(shown));
    } else {
        // The 32 bits are the float's own pattern, not a number to convert: 0x3FC00000 becomes
        // 1.5.
        const float shown = std::bit_cast<float>(*raw);
        set.setShown(index,
                     binding.NbDeci < 0 ? numfmt::formatGeneralFloat(shown)
                                        : numfmt::formatFixed(static_cast<double>(shown), binding.NbDeci),
                     numfmt::formatGeneralFloat(shown));
    }
    // Reached only once the device has accepted the value; the earlier returns leave the entry
    // pending.
    set.clearPending(index);
    return false;
}

bool ParameterWalks::refusedWrite(const ParameterEntry& entry, const link::Failure& failure)
{
    // A lost link is not noted as a refusal; the walk just stops, and this entry and those after
    // it stay pending.
    if (failure.endsLink()) {
        return true;
    }
    // The device turned down this one value: it stays pending, the others are still written.
    const QString line = QStringLiteral("%1: %2").arg(entry.name(), failure.text());
    link.notifier().DebugMsg(line);
    // Collected for the single message that walk() shows at its end.
    refusedWrites << line;
    return false;
}

}  // namespace soltara::presentation
