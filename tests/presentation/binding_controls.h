/*
 * Builds the labels, line edits and combo boxes that a binding walk looks up by name, from the
 * binding table itself, so new rows get their controls without a change here. Tests reach the
 * controls through the typed getter, and the walk receives the registry through the conversion
 * operator.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "common/controls.h"
#include "presentation/binding_table.h"

namespace soltara::presentation::testing {

/// Every control the binding table names, without the rest of the window.
class BindingControls
{
public:
    BindingControls()
    {
        add<QLabel>("label_status");
        add<QLabel>("label_CurrentErrorNumber");
        add<QLabel>("label_ErrorDescription");
        add<QLabel>("label_ErrorDescription_2");
        add<QCheckBox>("checkBox_ImportExpertSettings")->setChecked(true);
        for (const auto& entry : bindingTable()) {
            const QString name = QString::fromLatin1(entry.labelName);
            // Table rows can share a label, so an existing one is kept instead of registering the
            // name twice.
            if (!registry.contains(name)) {
                add<QLabel>(name)->setText(QStringLiteral("?"));
            }
            if (entry.kind == EntryKind::Value) {
                add<QLineEdit>(entry.entryControlName());
            } else if (entry.kind == EntryKind::Choice) {
                // The empty first item means that nothing is chosen; the device's value 0 belongs
                // to index 1.
                auto* combo = add<QComboBox>(entry.entryControlName());
                combo->addItems(
                    {QString(), QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")});
            }
        }
    }

    QWidget* find(const QString& name) const { return registry.find(name); }
    template <class T>
    T* get(const QString& name) const
    {
        // Gives null when the control exists but has another type.
        return qobject_cast<T*>(find(name));
    }

    /// A control of that name, made when it is not there yet.
    template <class T>
    T* add(const QString& name)
    {
        if (registry.contains(name)) {
            return qobject_cast<T*>(registry.find(name));
        }
        // The root widget owns the control as its Qt parent and deletes it; the registry is given
        // the bare pointer.
        auto* widget = new T(&root);
        widget->setObjectName(name);
        registry.add(widget);
        return widget;
    }

    operator const Controls&() const { return registry; }

    QWidget root;

private:
    Controls registry;
};

}  // namespace soltara::presentation::testing
