/*
 * Carries a signal from its handler to the GUI thread through a socket pair. The handler writes a
 * byte to one end; a notifier on the other end wakes the event loop, which empties the pair and
 * runs the callback. Until then the unread byte is what pending() reports. runUntilClosed supplies
 * a callback that closes the modal dialogs and then the window.
 */
#include "app/shutdown_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace soltara {
namespace {

// The pipe the handler writes to; only async-signal-safe calls touch it there.
int signalPipe[2] = {-1, -1};

extern "C" void onShutdownSignal(int)
{
    const char byte = 1;
    // The handler can interrupt code that is about to read errno, so the value is put back after
    // the write.
    const int savedErrno = errno;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installHandler(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void restoreDefault(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> callback, QObject* parent)
    : QObject(parent), onSignal(std::move(callback))
{
    // An instance created while another holds the pair stays without a notifier, and its
    // destructor then leaves the pair and handlers alone. Both ends are non-blocking: a full
    // buffer cannot hang the handler, and drain() stops once nothing is left.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    installed = true;
    for (const int signalNumber : kSignals) {
        installed = installHandler(signalNumber) && installed;
    }
}

ShutdownSignals::~ShutdownSignals()
{
    if (!notifier) {
        return;
    }
    // The handlers go first, so that no signal writes to a closed descriptor.
    for (const int signalNumber : kSignals) {
        restoreDefault(signalNumber);
    }
    delete notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool ShutdownSignals::pending()
{
    if (signalPipe[0] < 0) {
        return false;
    }
    // A zero timeout makes this a mere look: nothing is read, so the notifier still fires later.
    pollfd waiting{signalPipe[0], POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

void ShutdownSignals::drain()
{
    char bytes[16];
    // Emptied before the callback, so several signals cause one close and a signal during the
    // callback wakes the notifier again.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (onSignal) {
        onSignal();
    }
}

int runUntilClosed(QWidget& window)
{
    const ShutdownSignals shutdown([&window] {
        // A modal dialog runs its own loop; closed first, it returns and lets the window's close end
        // the program instead of waiting for an answer nobody gives.
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == &window || !modal->close()) {
                break;
            }
        }
        // A window that refuses to close keeps the program running.
        if (window.close()) {
            QCoreApplication::quit();
        }
    });
    window.show();
    return QApplication::exec();
}

}  // namespace soltara
