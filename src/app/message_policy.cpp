/*
 * Shows user messages and debug lines without making the caller wait. showMessage writes an
 * unattended message at once, or queues it for showNextBox, which opens one box and is called
 * again by that box's finished signal until the queue is empty. DebugMsg and the messages written
 * as lines share append, which cuts a long line and then trims the debug box from the top. The
 * open box and the showScheduled_ flag together decide whether a new message must start the chain
 * itself.
 */
#include "app/message_policy.h"

#include <algorithm>
#include <cstdio>

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace soltara {

MessagePolicy::MessagePolicy(QWidget* boxParent, QPlainTextEdit* textBox_debug,
                             QCheckBox* checkBox_EnableDebugOutput)
    : standardError([](const QString& line) {
          std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
          std::fflush(stderr);
      }),
      boxParent_(boxParent),
      textBox_debug_(textBox_debug),
      checkBox_EnableDebugOutput_(checkBox_EnableDebugOutput)
{
    // The debug box keeps the newest lines only; a long session must not grow it without end.
    textBox_debug_->setMaximumBlockCount(kDebugLines);
}

MessagePolicy::~MessagePolicy()
{
    // box_ is a QPointer, so it is null when the parent has already deleted the box. Disconnecting
    // first keeps a late finished signal from reaching the lambda, which holds `this`.
    if (box_) {
        box_->disconnect();
        delete box_;
    }
}

QString MessagePolicy::messageLine(const QString& caption, const QString& text, MessageIcon icon)
{
    const char* kind = "message";
    switch (icon) {
        case MessageIcon::Error:
            kind = "error";
            break;
        case MessageIcon::Warning:
            kind = "warning";
            break;
        case MessageIcon::Information:
            kind = "information";
            break;
        case MessageIcon::None:
            break;
    }
    QString flat = text;
    // The pair goes first: "a\r\nb" gives "a / b", while replacing "\n" first would leave the
    // carriage return behind.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" / "))
        .replace(QLatin1Char('\n'), QLatin1String(" / "));
    // One arg call fills the three places together, so a "%2" inside a caption stays plain text.
    return QStringLiteral("[%1] %2: %3").arg(QLatin1String(kind), caption, flat);
}

void MessagePolicy::showMessage(const QString& caption, const QString& text, MessageIcon icon)
{
    if (unattended_) {
        const QString line = messageLine(caption, text, icon);
        // append, not DebugMsg: the line must appear even when the debug check box is cleared.
        append(line);
        if (standardError) {
            standardError(line);
        }
        return;
    }
    const Message message{caption, text, icon};
    // onScreen_ keeps its value after a box closes, so it counts only while box_ is set.
    if ((box_ && onScreen_ == message) || std::find(queue_.begin(), queue_.end(), message) != queue_.end()) {
        return;
    }
    if (queue_.size() >= kQueuedMessages) {
        append(QStringLiteral("Not shown, %1 messages wait already: ").arg(queue_.size()) +
               messageLine(caption, text, icon));
        return;
    }
    queue_.push_back(message);
    // With a box open, its finished handler takes the new message; with a call scheduled, that
    // call does. Three messages raised in one pass thus start one timer.
    if (!box_ && !showScheduled_) {
        showScheduled_ = true;
        QTimer::singleShot(0, textBox_debug_, [this] { showNextBox(); });
    }
}

void MessagePolicy::showNextBox()
{
    showScheduled_ = false;
    if (box_ || queue_.empty()) {
        return;
    }
    onScreen_ = queue_.front();
    queue_.pop_front();
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (onScreen_.icon) {
        case MessageIcon::Error:
            boxIcon = QMessageBox::Critical;
            break;
        case MessageIcon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case MessageIcon::Information:
            boxIcon = QMessageBox::Information;
            break;
        case MessageIcon::None:
            break;
    }
    box_ = new QMessageBox(boxIcon, onScreen_.caption, onScreen_.text, QMessageBox::Ok, boxParent_);
    // Messages carry file names and device text: never markup.
    box_->setTextFormat(Qt::PlainText);
    QObject::connect(box_, &QMessageBox::finished, textBox_debug_, [this] {
        // The box is still emitting its signal here, so it is deleted later. box_ must be null
        // before showNextBox, which would otherwise return at once and leave the queue waiting.
        box_->deleteLater();
        box_ = nullptr;
        showNextBox();
    });
    // Window-modal without a loop of its own: the window waits for OK, the service cycle does not.
    box_->open();
}

void MessagePolicy::DebugMsg(const QString& text)
{
    if (checkBox_EnableDebugOutput_->isChecked()) {
        append(text);
    }
}

void MessagePolicy::append(const QString& line)
{
    if (line.size() > kDebugMessageChars) {
        textBox_debug_->appendPlainText(
            line.left(kDebugMessageChars) +
            QStringLiteral(" [... %1 more characters not shown]").arg(line.size() - kDebugMessageChars));
    } else {
        textBox_debug_->appendPlainText(line);
    }
    dropOldestBeyondCharacters();
}

void MessagePolicy::dropOldestBeyondCharacters()
{
    QTextDocument* document = textBox_debug_->document();
    int excess = document->characterCount() - kDebugChars;
    if (excess <= 0) {
        return;
    }
    // Whole lines from the top, in one edit; the newest line always stays.
    int end = 0;
    // length() counts the line break too. With 30 characters too many and top lines of 20 and 15,
    // excess goes 30, 10, -5 and end stops at 35.
    for (QTextBlock block = document->firstBlock(); excess > 0 && block != document->lastBlock();
         block = block.next()) {
        excess -= block.length();
        end = block.position() + block.length();
    }
    QTextCursor cursor(document);
    // A new cursor stands at 0, so this selects from the top to end; with a single line end is 0
    // and nothing is removed.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace soltara
