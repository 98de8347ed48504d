#pragma once

#include <QString>

namespace soltara {

enum class MessageIcon { Information, Warning, Error };

/// Where every subsystem sends user messages and debug lines; the window implements it
/// (modal boxes normally, lines on the debug output when unattended).
class Notifier
{
public:
    virtual ~Notifier() = default;

    virtual void showMessage(const QString& caption, const QString& text, MessageIcon icon) = 0;

    /// Appends a line to the debug output while it is enabled.
    virtual void DebugMsg(const QString& text) = 0;
};

}  // namespace soltara
