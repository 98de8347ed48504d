#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLabel>

namespace soltara::test {

/// Whether the shown `label` shows all of its text: its contents are as wide as the text in its
/// font, and no parent (group, page, tab) cuts any of them off.
inline ::testing::AssertionResult showsWholeText(const QLabel* label)
{
    const QString name = label->objectName();
    if (!label->isVisible()) {
        return ::testing::AssertionFailure() << name.toStdString() << " is not shown";
    }
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    QRect contents = label->contentsRect();
    if (contents.width() < needed) {
        return ::testing::AssertionFailure()
               << name.toStdString() << " has " << contents.width() << " px for \""
               << label->text().toStdString() << "\", which needs " << needed;
    }
    // Clipped by each parent up to the window's content, which scrolls on a small screen.
    QRect visible = contents;
    for (const QWidget* widget = label; widget->parentWidget() != nullptr && !widget->isWindow();
         widget = widget->parentWidget()) {
        const QWidget* parent = widget->parentWidget();
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area != nullptr && area->viewport() == parent) {
            break;
        }
        visible = visible.translated(widget->pos()).intersected(parent->rect());
        contents.translate(widget->pos());
    }
    if (visible != contents) {
        return ::testing::AssertionFailure() << name.toStdString() << " is cut off: " << visible.width()
                                             << " of " << contents.width() << " px visible";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace soltara::test
