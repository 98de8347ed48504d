/*
 * Builds a name-to-widget index by walking a widget tree once, then answers lookups from a hash. A
 * parallel list keeps the order of adding, which the hash cannot give. The widgets are only
 * pointed to, not owned.
 */
#include "common/controls.h"

#include <QTabBar>

namespace soltara {

Controls Controls::collect(const QWidget* root)
{
    Controls controls;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QString name = child->objectName();
        // Qt names some inner parts of its own widgets (tab bar scroll buttons, "qt_" helpers).
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QTabBar*>(child->parentWidget()) != nullptr) {
            continue;
        }
        controls.add(child);
    }
    return controls;
}

void Controls::add(QWidget* widget)
{
    const QString name = widget->objectName();
    if (name.isEmpty()) {
        throw ControlError(std::string("control without a name: ") + widget->metaObject()->className());
    }
    // Both checks come before either container changes, so a throw leaves the hash and the list
    // matching.
    if (byName_.contains(name)) {
        throw ControlError("control named twice: " + name.toStdString());
    }
    byName_.insert(name, widget);
    ordered_.push_back(widget);
}

QWidget* Controls::find(const QString& name) const { return byName_.value(name, nullptr); }

}  // namespace soltara
