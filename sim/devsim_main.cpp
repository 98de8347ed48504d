// devsim: the virtual device as a process, for running next to the program or a benchmark.
#include <pthread.h>
#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>

#include "sim/devsim_options.h"
#include "sim/virtual_device.h"

using soltara::sim::DevsimCommandLine;
using soltara::sim::VirtualDevice;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const DevsimCommandLine commandLine = soltara::sim::parseDevsimCommandLine(QCoreApplication::arguments());
    if (commandLine.help) {
        std::fputs(qPrintable(commandLine.helpText), stdout);
        return 0;
    }
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "devsim: %s\n\n%s", qPrintable(commandLine.error),
                     qPrintable(commandLine.helpText));
        return 2;
    }

    // Block the stop signals before the device thread starts, so that it inherits the mask and only
    // sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    VirtualDevice device(commandLine.options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    QStringList ready{QStringLiteral("READY")};
    if (commandLine.options.tcpPort >= 0) {
        ready << QStringLiteral("tcp=%1:%2").arg(commandLine.options.tcpHost).arg(device.tcpPort());
    }
    if (!device.ptyPath().isEmpty()) {
        ready << QStringLiteral("pty=%1").arg(device.ptyPath());
    }
    std::printf("%s\n", qPrintable(ready.join(' ')));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    device.stop();
    return 0;
}
