#pragma once

#include <QString>
#include <QStringList>

#include "common/controls.h"

class QWidget;

namespace soltara {

/// What "/ListControls" prints about one control.
struct ControlInfo
{
    QString page;  ///< innermost tab page, or "window" for the status strip
    QString name;
    QString kind;     ///< "label", "text box", "drop-down", "button", "check box", ...
    QString caption;  ///< the row caption, button text, group title or tab caption
    QString initialText;
    QStringList items;
    bool enabled = true;
    bool visible = true;  ///< not hidden within its page (the page's own visibility aside)
};

ControlInfo describeControl(const QWidget* widget);

/// One tab-separated line per control: page, name, kind, caption, initial text, items joined by "|",
/// enabled, visible. Tabs and line breaks inside texts are written as "\t" and "\n".
QStringList listControls(const Controls& controls);

}  // namespace soltara
