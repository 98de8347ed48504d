#pragma once

#include <QObject>

#include "common/controls.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace soltara::lut {

class LookupTableState;

/// The lookup table page: shows the feature's state in its labels, progress bar and "Download"
/// button, and passes what the user types into the start fields on to the state.
class LookupTableView : public QObject
{
public:
    /// Finds the controls by name (throws when one is missing or of another kind) and takes the
    /// window's initial texts into `state`.
    LookupTableView(const Controls& controls, LookupTableState& state);

    /// Whether the user can see the page, so that the table status is worth reading.
    bool pageShown() const;

private:
    void showState();

    LookupTableState& state;
    QLabel* label_LUT_Download_Info;
    QProgressBar* progressBar_LUT_Download;
    QPushButton* button_LUT_Download;
    QLabel* label_LUT1_Status;
    QLabel* label_LUT_Hint1;
    QLineEdit* textBox_LUT1_TableToExe;
    QLineEdit* textBox_LUT1_NrOfRep;
    QWidget* tabPage_LUT;
};

}  // namespace soltara::lut
