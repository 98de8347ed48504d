/*
 * Keeps one entry per binding-table row in a vector, so an index names the same parameter for the
 * set, its view and the walks. Device values enter through showDeviceValue(), edits through the
 * pending setters, and a write takes its bits from valueToSend() before it clears the pending
 * value. The setters for shown, pending and validation state emit their signal only on a change,
 * which stops a view that writes back from looping. Formatting and conversion depend on the
 * parameter type held in the limit cache.
 */
#include "presentation/parameter_set.h"

#include "params/limit_cache.h"
#include "presentation/choice_items.h"
#include "presentation/value_format.h"

namespace soltara::presentation {

bool ParameterEntry::hasPendingValue() const
{
    // Item 0 of a choice means "no change", so a choice is pending from item 1; for the other
    // kinds any non-empty text counts, even one that is no number.
    return binding->kind == EntryKind::Choice ? pendingChoice >= 1 : !pendingText.isEmpty();
}

ParameterSet::ParameterSet(const params::LimitCache& limits, QObject* parent)
    : QObject(parent), limitCache(limits)
{
    const auto table = bindingTable();
    entries.reserve(table.size());
    for (const BindingEntry& binding : table) {
        ParameterEntry entry;
        entry.binding = &binding;
        // The current size is the index this entry will get, so the names must go in before the
        // push_back below.
        byName.insert(entry.name(), entries.size());
        if (binding.kind == EntryKind::Choice) {
            entry.choices = QStringList{QString()} + choiceItems(entry.name());
        }
        const QString control = binding.entryControlName();
        if (!control.isEmpty()) {
            byName.insert(control, entries.size());
        }
        entries.push_back(std::move(entry));
    }
}

std::optional<std::size_t> ParameterSet::indexOf(const QString& name) const
{
    const auto found = byName.constFind(name);
    return found == byName.constEnd() ? std::nullopt : std::optional<std::size_t>(*found);
}

const ParameterEntry* ParameterSet::find(const QString& name) const
{
    const auto index = indexOf(name);
    // The vector does not grow after the constructor, so this pointer stays valid as long as the
    // set does.
    return index ? &entries[*index] : nullptr;
}

params::sParLimits ParameterSet::limits(std::size_t index) const
{
    const BindingEntry& binding = *entries[index].binding;
    return limitCache.PAR_LimitStoreGetLimit(binding.ParID, binding.Inst);
}

void ParameterSet::setShown(std::size_t index, const QString& shown, const QString& fullValue)
{
    ParameterEntry& entry = entries[index];
    // QString compares null and empty as equal, so the isNull() test is what notices a full value
    // going from unknown to known but empty.
    if (entry.shown == shown && entry.fullValue == fullValue &&
        entry.fullValue.isNull() == fullValue.isNull()) {
        return;
    }
    entry.shown = shown;
    entry.fullValue = fullValue;
    emit shownChanged(static_cast<int>(index));
}

void ParameterSet::showDeviceValue(std::size_t index, std::uint32_t raw)
{
    ParameterEntry& entry = entries[index];
    // Stamped even if the text turns out the same and no signal follows, so an unchanged value
    // still counts as read.
    entry.lastRead = readCount;
    const BindingEntry& binding = *entry.binding;
    if (binding.kind != EntryKind::Choice) {
        const auto shown = formatDeviceValue(limits(index).type, raw, binding.Factor, binding.NbDeci);
        setShown(index, shown.text, shown.tag);
        return;
    }
    // A choice keeps no full-precision value: its item is all there is to show.
    const long long item = static_cast<long long>(static_cast<std::int32_t>(raw)) + 1;
    // Raw 0 gives item 1, and 0xFFFFFFFF, which is -1, gives the empty item 0. The 64-bit sum
    // keeps 0x7FFFFFFF + 1 from overflowing; it lands beyond the list and shows the error text.
    const QString shown = item >= 0 && item < entry.choices.size() ? entry.choices[static_cast<int>(item)]
                                                                   : QStringLiteral("ERROR!");
    setShown(index, shown, entry.fullValue);
}

void ParameterSet::setPendingText(std::size_t index, const QString& text)
{
    ParameterEntry& entry = entries[index];
    if (entry.pendingText == text) {
        return;
    }
    entry.pendingText = text;
    emit pendingChanged(static_cast<int>(index));
}

void ParameterSet::setPendingChoice(std::size_t index, int item)
{
    ParameterEntry& entry = entries[index];
    // Also drops the -1 a combo box reports when nothing is selected, and any item for an entry
    // without choices.
    if (item < 0 || item >= entry.choices.size() || entry.pendingChoice == item) {
        return;
    }
    entry.pendingChoice = item;
    emit pendingChanged(static_cast<int>(index));
}

bool ParameterSet::choosePendingItem(std::size_t index, const QString& text)
{
    const ParameterEntry& entry = entries[index];
    const auto item = static_cast<int>(entry.choices.indexOf(text));
    if (item >= 0) {
        setPendingChoice(index, item);
    }
    // The entry is a reference and sees the choice just made. An unknown text leaves the earlier
    // choice in place.
    return entry.choices.value(entry.pendingChoice) == text;
}

void ParameterSet::clearPending(std::size_t index)
{
    if (entries[index].binding->kind == EntryKind::Choice) {
        setPendingChoice(index, 0);
    } else {
        setPendingText(index, QString());
    }
}

bool ParameterSet::hasPendingValues() const
{
    return std::any_of(entries.begin(), entries.end(),
                       [](const ParameterEntry& entry) { return entry.hasPendingValue(); });
}

void ParameterSet::dropPendingValues()
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        clearPending(i);
        // clearPending() leaves the validation alone, so it is reset here.
        setValidation(i, Validation::None);
    }
}

void ParameterSet::setChoices(std::size_t index, const QStringList& items)
{
    ParameterEntry& entry = entries[index];
    const QString chosen = entry.choices.value(entry.pendingChoice);
    entry.choices = items;
    // A pending item 3 whose text is now at 1 becomes 1; if the text is gone, indexOf() gives -1
    // and the choice falls back to 0. Only choicesChanged is emitted, so its listener must take
    // over the pending item as well.
    entry.pendingChoice = std::max<int>(0, static_cast<int>(items.indexOf(chosen)));
    emit choicesChanged(static_cast<int>(index));
}

void ParameterSet::validate(std::size_t index)
{
    const ParameterEntry& entry = entries[index];
    if (!entry.binding->hasTextBox()) {
        return;
    }
    if (entry.pendingText.isEmpty()) {
        setValidation(index, Validation::None);
        return;
    }
    if (const auto within = typedValueWithinLimits(entry.pendingText, limits(index), entry.binding->Factor)) {
        setValidation(index, *within ? Validation::WithinLimits : Validation::OutOfRange);
    }
}

std::optional<std::uint32_t> ParameterSet::valueToSend(std::size_t index, Rounding rounding) const
{
    const ParameterEntry& entry = entries[index];
    return typedValueToSend(entry.pendingText, limits(index), entry.binding->Factor, rounding);
}

void ParameterSet::report(const QString& name, const QString& value)
{
    auto& stored = reportedValues[name];
    // A new name starts with a null string, which lets its first report through even when the
    // value is empty.
    if (stored == value && !stored.isNull()) {
        return;
    }
    stored = value;
    emit reportChanged(name);
}

void ParameterSet::setValidation(std::size_t index, Validation validation)
{
    ParameterEntry& entry = entries[index];
    if (entry.validation != validation) {
        entry.validation = validation;
        emit validationChanged(static_cast<int>(index));
    }
}

}  // namespace soltara::presentation
