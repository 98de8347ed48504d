#pragma once

#include <vector>

#include <QColor>
#include <QObject>

#include "common/controls.h"
#include "presentation/parameter_walks.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace soltara::presentation {

class ParameterSet;

/// Ties the parameter set to the window. Each entry's value label shows its value; its text box or
/// list edits the pending value (typing sets it, and a value set elsewhere appears there); the text
/// box's colour shows the validation. The status line of the walks is `label_status`.
class ParameterView : public QObject, public StatusLine
{
public:
    /// Finds every entry's controls by name (throws when one is missing or of another kind) and takes
    /// the window's initial texts into the set.
    ParameterView(const Controls& controls, ParameterSet& set);

    QString text() const override;
    void show(const QString& text) override;

private:
    struct Bound
    {
        QLabel* label;
        QLineEdit* textBox;
        QComboBox* comboBox;
    };

    void showValue(int index);
    void showPending(int index);
    void showValidation(int index);
    void showChoices(int index);
    void showReport(const QString& name);

    ParameterSet& set;
    std::vector<Bound> bound;
    QLabel* statusLabel;
    std::vector<QLabel*> errorDescriptions;
    QLabel* uniqueId;
    QColor windowColour;    ///< the normal background of text boxes
    bool updating = false;  ///< the view itself is changing a control: not the user's edit
};

}  // namespace soltara::presentation
