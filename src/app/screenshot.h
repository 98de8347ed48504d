#pragma once

#include <QString>

namespace soltara {

class Form1;

/// Developer aid: shows the window at the full access level and saves a picture of every tab page
/// (and every page of "Advanced") into `directory`, grabbed from the screen. Returns the exit code.
int saveScreenshots(Form1& form, const QString& directory);

}  // namespace soltara
