#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace soltara {

/// Turns SIGINT and SIGTERM into a normal close on the GUI thread, so that a program stopped from
/// a terminal or by the session closes its logs like one closed by the user. The signal handler only
/// writes a byte to a pipe; the pipe's notifier calls `onSignal` from the event loop. One instance
/// at a time.
class ShutdownSignals : public QObject
{
public:
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~ShutdownSignals() override;

    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    /// Whether the handlers are in place.
    bool isInstalled() const { return installed; }

private:
    void drain();

    std::function<void()> onSignal;
    QSocketNotifier* notifier = nullptr;
    bool installed = false;
};

}  // namespace soltara
