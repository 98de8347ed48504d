#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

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
            if (!byName.contains(name)) {
                add<QLabel>(name)->setText(QStringLiteral("?"));
            }
            if (entry.kind == EntryKind::Value) {
                add<QLineEdit>(entry.entryControlName());
            } else if (entry.kind == EntryKind::Choice) {
                auto* combo = add<QComboBox>(entry.entryControlName());
                combo->addItems(
                    {QString(), QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")});
            }
        }
    }

    QWidget* find(const QString& name) const { return byName.value(name); }
    template <class T>
    T* get(const QString& name) const
    {
        return qobject_cast<T*>(find(name));
    }

    QWidget root;

private:
    template <class T>
    T* add(const QString& name)
    {
        auto* widget = byName.contains(name) ? qobject_cast<T*>(byName.value(name)) : new T(&root);
        widget->setObjectName(name);
        byName.insert(name, widget);
        return widget;
    }

    QHash<QString, QWidget*> byName;
};

}  // namespace soltara::presentation::testing
