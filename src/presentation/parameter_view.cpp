/*
 * Mirrors the parameter set on the window's controls and passes the user's edits back into the
 * set. A user edit goes from the control to the set, whose signal returns to showPending(), which
 * finds the control already up to date. A value set elsewhere takes only the second half of that
 * path, with `updating` keeping the control's own signal from being taken for an edit. Positions
 * in `bound` equal the set's indexes.
 */
#include "presentation/parameter_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyle>

#include "presentation/parameter_set.h"

namespace soltara::presentation {
namespace {

const QColor kLightRed(255, 192, 192);

void setBackColor(QLineEdit* box, const QColor& colour)
{
    QPalette palette = box->palette();
    if (palette.color(QPalette::Base) != colour) {
        palette.setColor(QPalette::Base, colour);
        box->setPalette(palette);
    }
}

}  // namespace

ParameterView::ParameterView(const Controls& controls, ParameterSet& parameterSet)
    : set(parameterSet),
      statusLabel(controls.get<QLabel>(QStringLiteral("label_status"))),
      errorDescriptions{controls.get<QLabel>(QStringLiteral("label_ErrorDescription")),
                        controls.get<QLabel>(QStringLiteral("label_ErrorDescription_2"))},
      uniqueId(controls.get<QLabel>(QStringLiteral("label_UniqueId")))
{
    // Taken from the style and not from a text box, so it does not depend on what colour a box has
    // at the start.
    windowColour = statusLabel->style()->standardPalette().color(QPalette::Base);
    bound.reserve(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        const ParameterEntry& entry = set.at(i);
        Bound controlsOfEntry{controls.get<QLabel>(entry.name()), nullptr, nullptr};
        // The null full value marks this text as the window's own, not one read from the device.
        set.setShown(i, controlsOfEntry.label->text(), QString());
        if (entry.binding->kind == EntryKind::Value) {
            QLineEdit* box = controls.get<QLineEdit>(entry.binding->entryControlName());
            controlsOfEntry.textBox = box;
            set.setPendingText(i, box->text());
            // The index is captured by value and stays right because the set keeps its size and
            // order.
            connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
                if (!updating) {
                    set.setPendingText(i, text);
                }
            });
        } else if (entry.binding->kind == EntryKind::Choice) {
            QComboBox* combo = controls.get<QComboBox>(entry.binding->entryControlName());
            controlsOfEntry.comboBox = combo;
            // An empty list reports -1, which the set ignores, leaving the choice at 0.
            set.setPendingChoice(i, combo->currentIndex());
            connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int item) {
                if (!updating) {
                    set.setPendingChoice(i, item);
                }
            });
        }
        bound.push_back(controlsOfEntry);
    }
    // Connected only after the loop: setShown() above emits before the entry's controls are in
    // `bound`, so an earlier connection would make showValue() index past its end.
    connect(&set, &ParameterSet::shownChanged, this, &ParameterView::showValue);
    connect(&set, &ParameterSet::pendingChanged, this, &ParameterView::showPending);
    connect(&set, &ParameterSet::validationChanged, this, &ParameterView::showValidation);
    connect(&set, &ParameterSet::choicesChanged, this, &ParameterView::showChoices);
    connect(&set, &ParameterSet::reportChanged, this, &ParameterView::showReport);
}

QString ParameterView::text() const { return statusLabel->text(); }

void ParameterView::show(const QString& text)
{
    statusLabel->setText(text);
    statusLabel->repaint();
}

void ParameterView::showValue(int index)
{
    bound[static_cast<std::size_t>(index)].label->setText(set.at(static_cast<std::size_t>(index)).shown);
}

void ParameterView::showPending(int index)
{
    const ParameterEntry& entry = set.at(static_cast<std::size_t>(index));
    const Bound& controls = bound[static_cast<std::size_t>(index)];
    // The controls emit their change signals inside the calls below, while the flag is set. The
    // guard puts back the former value on leaving, so nested updates keep it set.
    const QScopedValueRollback guard(updating, true);
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle.
    if (controls.textBox && controls.textBox->text() != entry.pendingText) {
        controls.textBox->setText(entry.pendingText);
    }
    if (controls.comboBox && controls.comboBox->currentIndex() != entry.pendingChoice) {
        controls.comboBox->setCurrentIndex(entry.pendingChoice);
    }
}

void ParameterView::showValidation(int index)
{
    if (QLineEdit* box = bound[static_cast<std::size_t>(index)].textBox) {
        const Validation validation = set.at(static_cast<std::size_t>(index)).validation;
        // Nothing pending and within limits look alike; only an out-of-range value is coloured.
        setBackColor(box, validation == Validation::OutOfRange ? kLightRed : windowColour);
    }
}

void ParameterView::showChoices(int index)
{
    QComboBox* combo = bound[static_cast<std::size_t>(index)].comboBox;
    if (!combo) {
        return;
    }
    // clear() moves the current index to -1 and adding items moves it to 0. Without the guard that
    // 0 would reach the set and wipe the pending choice that is selected last.
    const QScopedValueRollback guard(updating, true);
    combo->setEnabled(true);
    combo->clear();
    combo->addItems(set.at(static_cast<std::size_t>(index)).choices);
    combo->setCurrentIndex(set.at(static_cast<std::size_t>(index)).pendingChoice);
}

void ParameterView::showReport(const QString& name)
{
    const QString value = set.reported(name);
    if (name == QLatin1String("label_ErrorDescription")) {
        // The description appears in two places, which are kept the same from the one reported
        // value.
        for (QLabel* label : errorDescriptions) {
            label->setText(value);
        }
    } else if (name == QLatin1String("label_UniqueId")) {
        uniqueId->setText(value);
    }
}

}  // namespace soltara::presentation
