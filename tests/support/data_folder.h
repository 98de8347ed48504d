#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace soltara::test {

/// Points the user's data folder (XDG_DATA_HOME) at a temporary folder while it lives: backups and
/// logs the program writes there stay out of the home folder of whoever runs the tests. Define one
/// at namespace scope, so it is in place before any program starts.
class TemporaryDataFolder
{
public:
    TemporaryDataFolder() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

}  // namespace soltara::test
