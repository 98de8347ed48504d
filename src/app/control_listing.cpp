/*
 * Turns the window's controls into a text listing, one tab-separated line for each. listControls
 * goes through the collected controls in their order, has describeControl fill a ControlInfo for
 * each, and joins the fields after escaping the free texts. describeControl asks small helpers
 * that choose an answer by the widget's Qt class, so a new control class has to be added to each
 * helper it concerns. Nothing is kept between calls; the texts are those the widgets hold at that
 * moment.
 */
#include "app/control_listing.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/pages/page_builder.h"

namespace soltara {
namespace {

// Pages are recognised by the prefix of their object name, not by class. The controls of a page
// named otherwise would be assigned to the next page further out, or to "window".
bool isTabPage(const QWidget* widget) { return widget->objectName().startsWith(QLatin1String("tabPage_")); }

// The first match wins, so the tests run from the specific to the general. QLabel, QPlainTextEdit
// and QListWidget derive from QFrame, so the QFrame test has to stay behind theirs or they would
// be listed as panels.
QString kindOf(const QWidget* widget)
{
    if (isTabPage(widget)) {
        return QStringLiteral("tab page");
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->pixmap().isNull() ? QStringLiteral("label") : QStringLiteral("picture");
    }
    if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        return QStringLiteral("text box");
    }
    if (qobject_cast<const QPlainTextEdit*>(widget) != nullptr) {
        return QStringLiteral("multi-line text box");
    }
    if (qobject_cast<const QComboBox*>(widget) != nullptr) {
        return QStringLiteral("drop-down");
    }
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        return QStringLiteral("check box");
    }
    if (qobject_cast<const QPushButton*>(widget) != nullptr) {
        return QStringLiteral("button");
    }
    if (qobject_cast<const QGroupBox*>(widget) != nullptr) {
        return QStringLiteral("group box");
    }
    if (qobject_cast<const QTabWidget*>(widget) != nullptr) {
        return QStringLiteral("tab control");
    }
    if (qobject_cast<const QProgressBar*>(widget) != nullptr) {
        return QStringLiteral("progress bar");
    }
    if (qobject_cast<const QListWidget*>(widget) != nullptr) {
        return QStringLiteral("list box");
    }
    if (qobject_cast<const QCustomPlot*>(widget) != nullptr) {
        return QStringLiteral("chart");
    }
    if (qobject_cast<const QFrame*>(widget) != nullptr) {
        return QStringLiteral("panel");
    }
    return QString::fromLatin1(widget->metaObject()->className());
}

QString captionOf(const QWidget* widget)
{
    // The property counts as soon as it is set, even to an empty text, and then takes the place of
    // the button text or group title. An unset property gives an invalid QVariant, and the
    // widget's own text is used.
    const QVariant caption = widget->property(pages::kCaptionProperty);
    if (caption.isValid()) {
        return caption.toString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

QString initialTextOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
        return box->text();
    }
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget)) {
        return box->toPlainText();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->currentText();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) {
        // A progress bar reports its range instead of its value: limits 0 and 100 give "0..100".
        return QStringLiteral("%1..%2").arg(bar->minimum()).arg(bar->maximum());
    }
    return {};
}

QStringList itemsOf(const QWidget* widget)
{
    QStringList items;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
    } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
    }
    return items;
}

QString escaped(QString text)
{
    // Backslashes are doubled first; done last, this would also double the ones that the tab and
    // line break replacements put in.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

}  // namespace

ControlInfo describeControl(const QWidget* widget)
{
    ControlInfo info;
    info.name = widget->objectName();
    info.kind = kindOf(widget);
    info.caption = captionOf(widget);
    info.initialText = initialTextOf(widget);
    info.items = itemsOf(widget);
    // isEnabled takes the parents into account: a control inside a disabled group box is listed as
    // disabled.
    info.enabled = widget->isEnabled();

    const QWidget* page = nullptr;
    // The search begins at the parent, so a page is not its own page: a nested one reports the
    // page around it, an outermost one "window".
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (isTabPage(up)) {
            page = up;
            break;
        }
    }
    info.page = page != nullptr ? page->objectName() : QStringLiteral("window");

    if (isTabPage(widget)) {
        // Qt hides a page whenever another tab is current, so its own visibility says nothing
        // here. What counts is whether the nearest tab control above still holds it: indexOf gives
        // -1 for a page that was taken out.
        const QTabWidget* tabs = nullptr;
        for (const QWidget* up = widget->parentWidget(); up != nullptr && tabs == nullptr;
             up = up->parentWidget()) {
            tabs = qobject_cast<const QTabWidget*>(up);
        }
        info.visible = tabs != nullptr && tabs->indexOf(const_cast<QWidget*>(widget)) >= 0;
    } else {
        // Hidden within its page, whichever page is current.
        const QWidget* stop = page != nullptr ? page : widget->window();
        info.visible = widget->isVisibleTo(stop);
    }
    return info;
}

QStringList listControls(const Controls& controls)
{
    QStringList lines;
    for (const QWidget* widget : controls.all()) {
        const ControlInfo info = describeControl(widget);
        QStringList items;
        for (const QString& item : info.items) {
            items << escaped(item);
        }
        lines << QStringList{escaped(info.page),
                             info.name,
                             info.kind,
                             escaped(info.caption),
                             escaped(info.initialText),
                             items.join(QLatin1Char('|')),
                             info.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                             info.visible ? QStringLiteral("visible") : QStringLiteral("hidden")}
                     .join(QLatin1Char('\t'));
    }
    return lines;
}

}  // namespace soltara
