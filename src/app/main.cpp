#include <cstdio>
#include <exception>

#include <QApplication>
#include <QCoreApplication>

#include "app/connection_doctor.h"
#include "app/control_listing.h"
#include "app/form1.h"
#include "app/options.h"
#include "app/screenshot.h"
#include "app/shutdown_signals.h"
#include "app/version.h"

namespace {

void print(const QString& text)
{
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    soltara::Options early;
    soltara::scanCommandLine(arguments, early);
    if (early.ShowHelp) {
        print(soltara::commandLineHelp());
        return 0;
    }
    if (early.ShowVersion) {
        print(soltara::programVersionText() + QLatin1Char('\n'));
        return 0;
    }
    if (early.Doctor) {
        // No window and no device traffic: the ports are only opened and closed again.
        QCoreApplication app(argc, argv);
        return soltara::runConnectionDoctor({early.Port, early.IP, false});
    }
    // Listing the controls needs widgets but no screen.
    if (early.ListControls && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("soltara-service"));
    QApplication::setOrganizationName(QStringLiteral("soltara"));
    QApplication::setApplicationVersion(soltara::programVersionText());

    try {
        soltara::Form1 form;
        if (early.ListControls) {
            print(soltara::listControls(form.controls()).join(QLatin1Char('\n')) + QLatin1Char('\n'));
            return 0;
        }
        form.Form1_Load(QCoreApplication::arguments());
        if (form.options().ScreenshotDir) {
            return soltara::saveScreenshots(form, *form.options().ScreenshotDir);
        }
        // Ctrl+C, the session's SIGTERM and a closed terminal's SIGHUP close the window as the user
        // would: logs are flushed and closed, the port and the sockets released.
        return soltara::runUntilClosed(form);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soltara-service: %s\n", error.what());
        return 1;
    }
}
