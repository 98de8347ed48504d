/*
 * Shows or hides tab pages and channel labels for an access level, and runs the login that picks
 * the level. The constructor looks up the widgets once and connects the signals. A click or Enter
 * starts a pass phrase check on a worker thread; its finished signal brings control back to
 * applyCheckedLevel() in the window's thread, which applies the level or reports a wrong phrase.
 * Only one check runs at a time, because the flags kept for it describe a single run.
 */
#include "app/access_levels.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtConcurrentRun>

#include "app/app_log.h"
#include "app/pages/page_builder.h"

namespace soltara {
namespace {

// The order matters twice: it is the order of the tabs, and applyLevel() shows the first so many
// entries, so a page's place also decides which levels see it.
constexpr const char* kPages[] = {
    "tabPage_Monitor",         "tabPage_Chart",      "tabPage_FastChart",
    "tabPage_Settings",        "tabPage_Temp_PID",   "tabPage_TemperatureObject",
    "tabPage_TemperatureSink", "tabPage_AutoTuning", "tabPage_Maintenance",
    "tabPage_Advanced",        "tabPage_LDD",        "tabPage_VEXA",
    "tabPage_Control",         "tabPage_Debug",
};
// Raise this when a page is inserted before "tabPage_VEXA", or "tabPage_LDD" drops out of the
// customer level.
constexpr std::size_t kCustomerPages = 11;  // up to "LDD"; "VEXA", "Control", "Debug" need the full level

constexpr const char* kChannelLabels[] = {"label369", "label_Bar_ObjectTemp1", "label_Bar_ActCurrent1",
                                          "label_Bar_ActVoltage1"};

}  // namespace

AccessLevels::AccessLevels(const Controls& controls, const PassPhrases& phrases, QObject* parent)
    : QObject(parent),
      phrases_(phrases),
      tabControl1_(controls.get<QTabWidget>(QStringLiteral("tabControl1"))),
      textBox_login_(controls.get<QLineEdit>(QStringLiteral("textBox_login"))),
      button_login_(controls.get<QPushButton>(QStringLiteral("button_login"))),
      label_status_(controls.get<QLabel>(QStringLiteral("label_status"))),
      label_AccessLevel_(controls.get<QLabel>(QStringLiteral("label_AccessLevel")))
{
    for (const char* name : kPages) {
        pages_.push_back(controls.get<QWidget>(QLatin1String(name)));
    }
    for (const char* name : kChannelLabels) {
        channelLabels_.push_back(controls.get<QLabel>(QLatin1String(name)));
    }
    textBox_login_->installEventFilter(this);
    connect(button_login_, &QPushButton::clicked, this, &AccessLevels::button_login_Click);
    connect(&check_, &QFutureWatcherBase::finished, this, &AccessLevels::applyCheckedLevel);
}

void AccessLevels::applyLevel(AccessLevel level)
{
    // Everything goes first, so that the pages come back in the order of kPages whatever level was
    // shown before. removeTab() does not delete the page, so the pointers in pages_ stay valid;
    // indexOf() is -1 for a page that is already out.
    for (QWidget* page : pages_) {
        const int index = tabControl1_->indexOf(page);
        if (index >= 0) {
            tabControl1_->removeTab(index);
        }
    }
    // Basic adds 0 pages, Customer 11 (indexes 0 to 10) and Full all 14.
    const std::size_t shown = level == AccessLevel::Basic      ? 0
                              : level == AccessLevel::Customer ? kCustomerPages
                                                               : pages_.size();
    for (std::size_t i = 0; i < shown; ++i) {
        // The tab text is lost with removeTab(), so the caption is kept as a property on the page
        // itself.
        tabControl1_->addTab(pages_[i], pages_[i]->property(pages::kCaptionProperty).toString());
    }
    for (QLabel* label : channelLabels_) {
        label->setVisible(level != AccessLevel::Basic);
    }
    label_AccessLevel_->setText(levelName(level));
}

QString AccessLevels::levelName(AccessLevel level)
{
    switch (level) {
        case AccessLevel::Basic:
            return QStringLiteral("Basic");
        case AccessLevel::Customer:
            return QStringLiteral("Customer");
        case AccessLevel::Full:
            return QStringLiteral("Full");
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new level lacks a case.
    return QString();
}

void AccessLevels::button_login_Click()
{
    // Disabling the button is not enough, since Enter in the text box calls this method directly.
    if (checking_) {
        qCDebug(lcApp) << "login ignored: a pass phrase is still being checked";
        return;
    }
    checking_ = true;
    // Noted now, because the box is cleared before the result is known. An empty phrase that
    // matches no level then ends without a message.
    checkingEmptyPhrase_ = textBox_login_->text().isEmpty();
    button_login_->setEnabled(false);
    // The worker gets its own copies and only hashes; it touches no widget and no window state.
    check_.setFuture(QtConcurrent::run(
        [phrases = phrases_, phrase = textBox_login_->text()] { return phrases.match(phrase); }));
    textBox_login_->clear();
}

void AccessLevels::applyCheckedLevel()
{
    checking_ = false;
    button_login_->setEnabled(true);
    const std::optional<AccessLevel> level = check_.result();
    // The link writes to the same label, so the text itself tells whether the message is still
    // showing; a flag could be out of date.
    const bool statusSaysWrong = label_status_->text() == QLatin1String(kWrongPhrase);
    if (level) {
        qCDebug(lcApp) << "access level" << int(*level);
        applyLevel(*level);
        // The link's status comes back, unless the link has written a newer one meanwhile.
        if (statusSaysWrong) {
            label_status_->setText(statusBeforeWrongPhrase_);
        }
    } else if (!checkingEmptyPhrase_) {
        // A second wrong phrase in a row must not save the message as the earlier status. With
        // "Ready" showing, two wrong tries and then a right one bring back "Ready".
        if (!statusSaysWrong) {
            statusBeforeWrongPhrase_ = label_status_->text();
        }
        label_status_->setText(QLatin1String(kWrongPhrase));
    }
}

bool AccessLevels::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textBox_login_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button_login_Click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace soltara
