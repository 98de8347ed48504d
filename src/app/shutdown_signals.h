#pragma once

#include <csignal>
#include <functional>

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace soltara {

/// Turns SIGINT, SIGTERM and SIGHUP into a normal close on the GUI thread, so that a program stopped
/// from a terminal, by the session or by a closed terminal closes its logs like one closed by the
/// user. The signal handler only writes a byte to a pipe; the pipe's notifier calls `onSignal` from
/// the event loop, so a service pass (and the request it has in flight) always ends first. One
/// instance at a time.
class ShutdownSignals : public QObject
{
public:
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~ShutdownSignals() override;

    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    /// The signals that close the program.
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

    /// Whether a signal has come that the event loop has not handled yet: a service pass asks it
    /// between its tasks, so that the close does not wait for the whole pass.
    static bool pending();

    /// Whether the handlers are in place.
    bool isInstalled() const { return installed; }

private:
    void drain();

    std::function<void()> onSignal;
    QSocketNotifier* notifier = nullptr;
    bool installed = false;
};

/// Shows `window` and runs the event loop until it is closed, by the user or by one of the signals;
/// the loop's exit code. A signal also closes any modal dialog open at the time, so that nothing
/// keeps the program alive after its window has closed.
int runUntilClosed(QWidget& window);

}  // namespace soltara
