#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace soltara {
class Controls;
}

namespace soltara::firmware {

class FirmwareUpdateState;

/// The firmware update in the window: shows its state in the path box, the progress bar, the status
/// label and the buttons, and passes the path the user types on to the state.
class FirmwareView : public QObject
{
public:
    FirmwareView(const Controls& controls, FirmwareUpdateState& state);

    /// Puts a chosen file into the path box with its end in view.
    void showChosenFile(const QString& path);

private:
    void show();
    void showProgress();

    FirmwareUpdateState& state;
    QLineEdit* textBox_BootloaderPath;
    QLabel* label_BootloaderStatus;
    QProgressBar* progressBar_Bootloader;
    QPushButton* button_UpdateDevice;
    QPushButton* button_LoadHex;
};

}  // namespace soltara::firmware
