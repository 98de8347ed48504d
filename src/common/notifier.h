#pragma once

#include <QString>

namespace soltara {

enum class MessageIcon { None, Information, Warning, Error };

/// The one way every subsystem talks to the user: messages with caption, text and icon, and the
/// debug output. The window decides how a message is shown (a box, or a line on the debug
/// output and standard error when nobody is there to press OK).
class Notifier
{
public:
    virtual ~Notifier() = default;

    /// Shows a user message. Returns at once: the box comes up after the current pass, so the caller
    /// never waits for the user.
    virtual void showMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;

    /// Appends one line to the debug output while debug output is enabled.
    virtual void DebugMsg(const QString& text) = 0;

protected:
    Notifier() = default;
    Notifier(const Notifier&) = default;
    Notifier& operator=(const Notifier&) = default;
};

}  // namespace soltara
