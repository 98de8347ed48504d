#pragma once

#include <optional>

#include <QString>

#include "common/notifier.h"

namespace soltara {

/// Everything a feature asks of the user, behind one interface: messages and the debug output, which
/// never wait for the user (the window shows a message after the pass that raised it), and the named
/// file dialogs (FileChooser), which are asked from a button before an operation starts and never
/// inside a service pass. The window answers with its boxes and dialogs, or writes the messages to the
/// debug output when unattended; tests answer the file dialogs with a scripted chooser.
class UserDialogs : public Notifier
{
public:
    /// The chosen file, or nothing when the user cancelled. `proposedName` replaces the dialog's own
    /// proposed file name when not empty. An unknown dialog name throws ControlError.
    std::optional<QString> chooseFile(const QString& dialogName, const QString& fallbackFolder = {},
                                      const QString& proposedName = {})
    {
        return askForFile(dialogName, fallbackFolder, proposedName);
    }

protected:
    virtual std::optional<QString> askForFile(const QString& dialogName, const QString& fallbackFolder,
                                              const QString& proposedName) = 0;
};

}  // namespace soltara
