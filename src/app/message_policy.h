#pragma once

#include <deque>
#include <functional>

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "common/notifier.h"

class QCheckBox;
class QPlainTextEdit;
class QWidget;

namespace soltara {

/// Where user messages and debug lines go. Attended: a box with the caption, text and icon, shown
/// once control is back in the event loop (after the pass that raised it); the caller goes on at
/// once, so a message never stops the service cycle. Boxes come one at a time, in order; a message
/// equal to one waiting or on screen is not queued twice. Unattended: a line on the debug output and
/// standard error.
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
    /// Messages waiting behind the open box; beyond this a new one goes to the debug output only.
    static constexpr std::size_t kQueuedMessages = 50;

    struct Message
    {
        QString caption;
        QString text;
        MessageIcon icon = MessageIcon::None;
        bool operator==(const Message&) const = default;
    };

    MessagePolicy(QWidget* boxParent, QPlainTextEdit* textBox_debug, QCheckBox* checkBox_EnableDebugOutput);
    ~MessagePolicy();

    void setUnattended(bool unattended) { unattended_ = unattended; }
    bool unattended() const { return unattended_; }

    void showMessage(const QString& caption, const QString& text, MessageIcon icon);
    void DebugMsg(const QString& text);

    /// Receives the unattended message lines meant for standard error.
    std::function<void(const QString&)> standardError;

    /// The message on screen, if any, and those waiting behind it.
    QMessageBox* openBox() const { return box_; }
    const std::deque<Message>& queued() const { return queue_; }

    /// The one-line form of a message: "[icon] caption: text", line breaks as " / ".
    static QString messageLine(const QString& caption, const QString& text, MessageIcon icon);

private:
    void append(const QString& line);
    void dropOldestBeyondCharacters();
    void showNextBox();

    QWidget* boxParent_;
    QPlainTextEdit* textBox_debug_;
    QCheckBox* checkBox_EnableDebugOutput_;
    bool unattended_ = false;
    std::deque<Message> queue_;
    QPointer<QMessageBox> box_;
    Message onScreen_;
    bool showScheduled_ = false;
};

}  // namespace soltara
