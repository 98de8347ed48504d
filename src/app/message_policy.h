#pragma once

#include <functional>

#include <QString>

#include "common/notifier.h"

class QCheckBox;
class QPlainTextEdit;
class QWidget;

namespace soltara {

/// Where user messages and debug lines go. Attended: a modal box with the caption, text and icon.
/// Unattended: a line on the debug output and standard error, and the caller goes on at once.
class MessagePolicy
{
public:
    /// The debug box keeps the newest lines within both bounds: a session of ordinary messages keeps
    /// its last 5000 lines, and a flood of long ones (echoed paths, refusal lists) stays within about
    /// 2 MB of text instead of 5000 times their length.
    static constexpr int kDebugLines = 5000;
    static constexpr int kDebugChars = 1'000'000;
    /// A longer message is cut to this many characters and says how many it lost; unattended, standard
    /// error still gets it whole.
    static constexpr int kDebugMessageChars = 20'000;

    MessagePolicy(QWidget* boxParent, QPlainTextEdit* textBox_debug, QCheckBox* checkBox_EnableDebugOutput);

    void setUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    void showMessage(const QString& caption, const QString& text, MessageIcon icon);
    void DebugMsg(const QString& text);

    /// Receives the unattended message lines meant for standard error.
    std::function<void(const QString&)> standardError;

    /// The one-line form of a message: "[icon] caption: text", line breaks as " / ".
    static QString messageLine(const QString& caption, const QString& text, MessageIcon icon);

private:
    void append(const QString& line);
    void dropOldestBeyondCharacters();

    QWidget* boxParent_;
    QPlainTextEdit* textBox_debug_;
    QCheckBox* checkBox_EnableDebugOutput_;
    bool unattended_ = false;
};

}  // namespace soltara
