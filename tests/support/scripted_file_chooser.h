#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QStringList>

#include "feature/file_dialogs.h"

namespace soltara::test {

/// Answers the program's file dialogs from a script, with the same folder rules as the real ones
/// (the base class applies them), and notes what each dialog was asked with.
class ScriptedFileChooser : public FileChooser
{
public:
    using FileChooser::FileChooser;

    struct Asked
    {
        QString dialogName;
        QString startFolder;  ///< empty: where Qt would open it
        QString proposedName;
    };

    /// The answers of the next dialogs, in order: a path is chosen, an empty text cancels.
    QStringList answers;
    std::vector<Asked> asked;

protected:
    std::optional<QString> ask(const QString& dialogName, const QString& startFolder,
                               const QString& proposedName) override
    {
        asked.push_back({dialogName, startFolder, proposedName});
        if (answers.isEmpty()) {
            ADD_FAILURE() << "no answer scripted for " << dialogName.toStdString();
            return std::nullopt;
        }
        const QString answer = answers.takeFirst();
        return answer.isEmpty() ? std::nullopt : std::optional<QString>(answer);
    }
};

}  // namespace soltara::test
