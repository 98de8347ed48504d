#pragma once

#include <stdexcept>
#include <vector>

#include <QHash>
#include <QString>
#include <QWidget>

namespace soltara {

/// A control that is missing, named twice, or of another kind than its user expects.
class ControlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Maps the window's control names to their widgets. The binding table, the INI files and the remote
/// interface reach controls by name; resolving every name once at start-up turns a typo into a
/// start-up failure instead of a silently dead field.
class Controls
{
public:
    /// Collects every descendant of `root` with an object name (inner parts of Qt's own widgets aside),
    /// in depth-first creation order. A name used twice throws ControlError.
    static Controls collect(const QWidget* root);

    /// Adds one control; an empty or already used name throws ControlError.
    void add(QWidget* widget);

    /// The control of that name, or nullptr.
    QWidget* find(const QString& name) const;

    bool contains(const QString& name) const { return byName_.contains(name); }

    /// The control of that name as a T; throws ControlError when it is missing or of another kind.
    template <class T>
    T* get(const QString& name) const
    {
        QWidget* widget = find(name);
        if (widget == nullptr) {
            throw ControlError("control missing: " + name.toStdString());
        }
        T* typed = qobject_cast<T*>(widget);
        if (typed == nullptr) {
            throw ControlError("control " + name.toStdString() + " is a " +
                               widget->metaObject()->className() + ", not a " +
                               T::staticMetaObject.className());
        }
        return typed;
    }

    template <class T>
    T* get(const char* name) const
    {
        return get<T>(QString::fromLatin1(name));
    }

    /// All controls in the order they were added.
    const std::vector<QWidget*>& all() const { return ordered_; }

private:
    QHash<QString, QWidget*> byName_;
    std::vector<QWidget*> ordered_;
};

}  // namespace soltara
