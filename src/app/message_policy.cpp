#include "app/message_policy.h"

#include <cstdio>

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    flat.replace(QLatin1String("\r\n"), QLatin1String(" / "))
        .replace(QLatin1Char('\n'), QLatin1String(" / "));
    return QStringLiteral("[%1] %2: %3").arg(QLatin1String(kind), caption, flat);
}

void MessagePolicy::showMessage(const QString& caption, const QString& text, MessageIcon icon)
{
    if (unattended_) {
        const QString line = messageLine(caption, text, icon);
        append(line);
        if (standardError) {
            standardError(line);
        }
        return;
    }
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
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
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, boxParent_);
    // Messages carry file names and device text: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
    for (QTextBlock block = document->firstBlock(); excess > 0 && block != document->lastBlock();
         block = block.next()) {
        excess -= block.length();
        end = block.position() + block.length();
    }
    QTextCursor cursor(document);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace soltara
