/*
 * Moves values between the device, the window's controls and the hooks, one pass over the bound
 * entries per call. The constructor resolves the controls into `entries` once; `PAR_Config` then
 * hands each entry to `PAR_TextB` or `PAR_Combo`, whose result true means "stop the walk". Reads
 * are only queued in `bulk` during the loop and fetched together after it, while writes go out one
 * by one and refused ones gather in `refusedWrites` for a single message. A text box with text, or
 * a drop-down list at index 1 or above, is a pending value; a successful write empties it again.
 */
#include "presentation/binding_walk.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/number_format.h"
#include "link/device_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/error_texts.h"
#include "presentation/typed_value.h"

namespace soltara::presentation {
namespace {

// Marks a text box whose typed value lies outside the parameter's limits.
const QColor kLightRed(255, 192, 192);

// The palette is replaced only when the colour differs, so validating an unchanged box again
// causes no palette change.
void setBackColor(QLineEdit* box, const QColor& colour)
{
    QPalette palette = box->palette();
    if (palette.color(QPalette::Base) != colour) {
        palette.setColor(QPalette::Base, colour);
        box->setPalette(palette);
    }
}

}  // namespace

// Each line pairs a member with the name reported for it. A hook that is missing from this list
// cannot be named by `requireComplete`.
std::vector<SlotState> WalkHooks::slotStates() const
{
    using H = WalkHooks;
    return {
        slotState<&H::loadFromIni>(*this, "loadFromIni"),
        slotState<&H::saveToIni>(*this, "saveToIni"),
        slotState<&H::isSerialNumberEqual>(*this, "isSerialNumberEqual"),
        slotState<&H::addMonitorValue>(*this, "addMonitorValue"),
        slotState<&H::addDumpValue>(*this, "addDumpValue"),
        slotState<&H::afterWalk>(*this, "afterWalk"),
    };
}

// Link, commands and limit cache are kept as references, so they must outlive the walk.
BindingWalk::BindingWalk(const Controls& controls, link::DeviceLink& deviceLink,
                         params::ParameterCommands& parameterCommands, params::LimitCache& limitCache,
                         WalkHooks walkHooks)
    : link(deviceLink),
      commands(parameterCommands),
      limits(limitCache),
      bulk(deviceLink, limitCache),
      hooks(std::move(walkHooks)),
      statusLabel(controls.get<QLabel>(QStringLiteral("label_status"))),
      errorNumberLabel(controls.get<QLabel>(QStringLiteral("label_CurrentErrorNumber"))),
      errorDescription(controls.get<QLabel>(QStringLiteral("label_ErrorDescription"))),
      errorDescription2(controls.get<QLabel>(QStringLiteral("label_ErrorDescription_2"))),
      importExpertSettings(controls.get<QAbstractButton>(QStringLiteral("checkBox_ImportExpertSettings")))
{
    // `Bound` keeps a pointer into the binding table, so the table's rows must stay in place as
    // long as the walk exists.
    for (const auto& entry : bindingTable()) {
        Bound bound{&entry, controls.get<QLabel>(QString::fromLatin1(entry.labelName)), nullptr, nullptr};
        // A monitored entry keeps both control pointers null; `PAR_TextB` recognises it by its
        // null `textBox`.
        if (entry.kind == EntryKind::Value) {
            bound.textBox = controls.get<QLineEdit>(entry.entryControlName());
        } else if (entry.kind == EntryKind::Choice) {
            bound.comboBox = controls.get<QComboBox>(entry.entryControlName());
        }
        entries.push_back(bound);
    }
    // The style's standard palette gives the normal colour whatever colour a single box has at the
    // moment.
    windowColour = statusLabel->style()->standardPalette().color(QPalette::Base);
}

QLabel* BindingWalk::label(const QString& name) const
{
    for (const auto& bound : entries) {
        if (name == QLatin1String(bound.entry->labelName)) {
            return bound.label;
        }
    }
    return nullptr;
}

bool BindingWalk::hasPendingValues() const
{
    // Index 0 is the "no change" item and -1 means no selection, so only an index from 1 counts.
    // Text counts even when it cannot be converted to a number.
    return std::any_of(entries.begin(), entries.end(), [](const Bound& bound) {
        return (bound.textBox && !bound.textBox->text().isEmpty()) ||
               (bound.comboBox && bound.comboBox->currentIndex() >= 1);
    });
}

void BindingWalk::dropPendingValues()
{
    // The colour is reset along with the text, since a box may still be light red from the last
    // validation.
    for (const auto& bound : entries) {
        if (bound.textBox) {
            bound.textBox->clear();
            setBackColor(bound.textBox, windowColour);
        }
        if (bound.comboBox && bound.comboBox->currentIndex() >= 1) {
            bound.comboBox->setCurrentIndex(0);
        }
    }
}

// Runs the entries in table order, then the closing steps: bulk read, error texts (Poll only),
// status line, `afterWalk`. A mode number that no branch handles does the closing steps alone,
// like `Nothing`.
void BindingWalk::PAR_Config(int iMode)
{
    // Nothing can be written without a link: the pending values stay pending and the labels keep
    // the device's values (the caller reports the failed write).
    if (iMode == Write && !link.gbServiceComOK()) {
        return;
    }
    const QString rememberedStatus = statusLabel->text();
    if (iMode == Read) {
        statusLabel->setText(QStringLiteral("Reading Parameter"));
    } else if (iMode == Write) {
        statusLabel->setText(QStringLiteral("Writing Parameter"));
    }
    // Kept to find out at the end whether the status line still shows the walk's own text. Only
    // then is the remembered text put back; for modes without a text of their own both strings are
    // equal and nothing is restored.
    const QString walkStatus = statusLabel->text();
    if (walkStatus != rememberedStatus) {
        // Shown at once: the requests that follow block the window.
        statusLabel->repaint();
    }
    bulk.clear();
    refusedWrites.clear();
    // Shown however the walk ends: the values written before a lost link are on the device.
    const auto reportRefusals = qScopeGuard([this, iMode] {
        if (iMode == Write) {
            // The number rises for every write walk that gets this far, with or without refusals.
            // After three such walks it is 3, and a write attempted without a link leaves it at 3,
            // so a caller can compare it before and after.
            lastWriteReport = {lastWriteReport.number + 1, refusedWrites};
        }
        if (!refusedWrites.isEmpty()) {
            link.notifier().showMessage(QStringLiteral("Error"),
                                        QStringLiteral("Write Configuration Error\nThe device refused:\n") +
                                            refusedWrites.join(QLatin1Char('\n')),
                                        MessageIcon::Error);
        }
    });

    // The serial numbers are compared once per import, when the first guarded entry comes up.
    std::optional<bool> skipGuarded;
    for (const auto& bound : entries) {
        const BindingEntry& entry = *bound.entry;
        if (iMode == IniImport) {
            if (entry.serialNumberGuarded && !skipGuarded) {
                // An empty `isSerialNumberEqual` hook counts as "not equal": with the box checked,
                // the guarded entries are then skipped.
                skipGuarded = importExpertSettings->isChecked() &&
                              !(hooks.isSerialNumberEqual && hooks.isSerialNumberEqual());
            }
            // Dereferencing `skipGuarded` is valid here because the block above has filled it for
            // any guarded entry.
            if (entry.neverImported || (entry.serialNumberGuarded && *skipGuarded)) {
                continue;
            }
        }
        const bool abort =
            entry.kind == EntryKind::Choice ? PAR_Combo(iMode, bound) : PAR_TextB(iMode, bound);
        // Only Write and Limits can ask for this. The closing steps are left out, but the guard
        // above still reports the refusals noted so far.
        if (abort) {
            // The link failure that stopped the walk has put its own text into the status line.
            bulk.clear();
            return;
        }
    }

    // Sends the reads queued by the loop; with an empty list no request goes out. It must run
    // before the error texts below, which are chosen from what the error number label shows by
    // then.
    bulk.BulkParMultipleValues();
    bulk.clear();

    if (iMode == Poll) {
        bool ok = false;
        const int errorNumber = errorNumberLabel->text().toInt(&ok);
        // Text that is no integer is looked up as number 0.
        const QString text = GetErrorText(ok ? errorNumber : 0);
        errorDescription->setText(text);
        errorDescription2->setText(text);
    }

    // A link failure during the bulk read has put its own text there: it must stay visible.
    if (statusLabel->text() == walkStatus && walkStatus != rememberedStatus) {
        statusLabel->setText(rememberedStatus);
        statusLabel->repaint();
    }
    if (hooks.afterWalk) {
        hooks.afterWalk();
    }
}

// Both callers return this result at once, before they touch the label or the entry control, and
// that is what keeps a refused value pending.
bool BindingWalk::refusedWrite(const BindingEntry& entry, const link::Failure& failure)
{
    if (failure.endsLink()) {
        return true;
    }
    // The device turned down this one value: it stays pending, the others are still written.
    const QString line = QStringLiteral("%1: %2").arg(QLatin1String(entry.labelName), failure.text());
    link.notifier().DebugMsg(line);
    refusedWrites << line;
    return false;
}

// Serves value entries and monitored entries alike; for the latter `box` is null, so each mode has
// to test it before use.
bool BindingWalk::PAR_TextB(int iMode, const Bound& bound)
{
    const BindingEntry& entry = *bound.entry;
    const auto limit = limits.PAR_LimitStoreGetLimit(entry.ParID, entry.Inst);
    QLineEdit* box = bound.textBox;

    switch (iMode) {
        case Read:
            bulk.addValue(entry.ParID, entry.Inst, entry.Factor, entry.NbDeci, bound.label);
            return false;
        case Poll:
            // Only entries without a text box are polled; the others keep the label from the last
            // Read or Write.
            if (!box) {
                bulk.addValue(entry.ParID, entry.Inst, entry.Factor, entry.NbDeci, bound.label);
            }
            return false;
        case Write: {
            if (!box || box->text().isEmpty()) {
                return false;
            }
            // Without a known number type the text cannot be converted, so the box shows the error
            // and the walk goes on.
            if (!limit.isInteger() && !limit.isFloat()) {
                box->setText(QStringLiteral("Typ Err"));
                return false;
            }
            // Write asks for half-even rounding and Dump for rounding toward zero, so the same
            // text can give different raw values in the two modes. Without a result the typed text
            // stays in the box.
            const auto raw = typedValueToSend(box->text(), limit, entry.Factor, Rounding::HalfEven);
            if (!raw) {
                return false;
            }
            if (const auto written =
                    commands.PAR_Set(entry.ParID, entry.Inst, static_cast<std::int32_t>(*raw));
                !written) {
                return refusedWrite(entry, written.failure());
            }
            if (limit.isInteger()) {
                // The label shows the value that was sent, not the typed text: raw 1500 with
                // Factor 0.001 becomes 1.5. The signed cast matters for negative values, as raw
                // 0xFFFFFFFF has to count as -1.
                const double shown = static_cast<std::int32_t>(*raw) * entry.Factor;
                bound.label->setText(entry.NbDeci < 0 ? numfmt::formatGeneralDouble(shown)
                                                      : numfmt::formatFixed(shown, entry.NbDeci));
                // The tag holds the value in general format, without the rounding to `NbDeci`
                // decimals that the label's text has.
                bound.label->setProperty("tag", numfmt::formatGeneralDouble(shown));
            } else {
                // A float parameter travels as its bit pattern, so the bits are reinterpreted, not
                // converted: raw 0x3F800000 is 1.0.
                const float shown = std::bit_cast<float>(*raw);
                bound.label->setText(entry.NbDeci < 0
                                         ? numfmt::formatGeneralFloat(shown)
                                         : numfmt::formatFixed(static_cast<double>(shown), entry.NbDeci));
                bound.label->setProperty("tag", numfmt::formatGeneralFloat(shown));
            }
            // Comes last, after a successful write, because an empty box is what marks the entry
            // as no longer pending.
            box->clear();
            return false;
        }
        case IniImport:
            if (box && hooks.loadFromIni) {
                hooks.loadFromIni(entry, bound.label, box);
            }
            return false;
        case IniExport:
            // Monitored entries are exported too, so the hook must accept a null entry control.
            if (hooks.saveToIni) {
                hooks.saveToIni(entry, bound.label, box);
            }
            return false;
        case MonitorLog:
            if (!box && hooks.addMonitorValue) {
                // Without an accessible name the column is the label's name behind an underscore:
                // "label_X" gives "_label_X". A label that has no tag yet yields an empty value.
                const QString column = entry.accessibleName
                                           ? QString::fromUtf8(entry.accessibleName)
                                           : QStringLiteral("_") + QLatin1String(entry.labelName);
                hooks.addMonitorValue(column, bound.label->property("tag").toString());
            }
            return false;
        case Validate: {
            if (!box) {
                return false;
            }
            if (box->text().isEmpty()) {
                setBackColor(box, windowColour);
                return false;
            }
            const auto within = typedValueWithinLimits(box->text(), limit, entry.Factor);
            // Without a result the box keeps its present colour.
            if (within) {
                setBackColor(box, *within ? windowColour : kLightRed);
            }
            return false;
        }
        case Limits:
            commands.PAR_ReadLimitAndStore(entry.ParID, entry.Inst);
            // The walk stops on the state of the link after the request; a failure that leaves the
            // link up only affects this entry.
            return !link.gbServiceComOK();
        case Dump: {
            if (!box || box->text().isEmpty()) {
                return false;
            }
            if (!limit.isInteger() && !limit.isFloat()) {
                box->setText(QStringLiteral("Typ Err"));
                return false;
            }
            const auto raw = typedValueToSend(box->text(), limit, entry.Factor, Rounding::TowardZero);
            // Nothing is sent to the device and the box is not cleared, so the value is still
            // pending after the dump.
            if (raw && hooks.addDumpValue) {
                hooks.addDumpValue(entry.ParID, entry.Inst, *raw);
            }
            return false;
        }
        default:
            return false;
    }
}

// Poll, MonitorLog, Validate and Limits have no branch here, so choice entries take no part in
// them.
bool BindingWalk::PAR_Combo(int iMode, const Bound& bound)
{
    const BindingEntry& entry = *bound.entry;
    constexpr std::int32_t offset = 0;
    QComboBox* combo = bound.comboBox;
    switch (iMode) {
        case Read:
            bulk.addChoice(entry.ParID, entry.Inst, offset, bound.label, combo);
            return false;
        case Write: {
            const int k = combo->currentIndex();
            if (k < 1) {
                return false;
            }
            // Index 0 is the "no change" item, so the device value is one less than the index:
            // "Temperature Controller", third in its list, has index 3 and is sent as 2.
            if (const auto written = commands.PAR_Set(entry.ParID, entry.Inst, offset + k - 1); !written) {
                return refusedWrite(entry, written.failure());
            }
            bound.label->setText(combo->itemText(k));
            // Back to "no change", so the next write does not send the choice again.
            combo->setCurrentIndex(0);
            return false;
        }
        case IniImport:
            if (hooks.loadFromIni) {
                hooks.loadFromIni(entry, bound.label, combo);
            }
            return false;
        case IniExport:
            if (hooks.saveToIni) {
                hooks.saveToIni(entry, bound.label, combo);
            }
            return false;
        case Dump: {
            const int k = combo->currentIndex();
            if (k >= 1 && hooks.addDumpValue) {
                hooks.addDumpValue(entry.ParID, entry.Inst, static_cast<std::uint32_t>(offset + k - 1));
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace soltara::presentation
