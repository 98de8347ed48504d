#include "app/options.h"

#include <functional>
#include <stdexcept>

#include "app/version.h"

namespace soltara {
namespace {

struct ArgumentError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

const QString& valueAfter(const QStringList& arguments, qsizetype index)
{
    if (index + 1 >= arguments.size()) {
        throw ArgumentError("option without value");
    }
    return arguments[index + 1];
}

using Handler = std::function<void(const QStringList&, qsizetype, Options&)>;

struct OptionRule
{
    QLatin1StringView name;
    Handler handle;
};

const OptionRule kRules[] = {
    {QLatin1StringView("/IP"),
     [](const QStringList& a, qsizetype i, Options& o) { o.IP = valueAfter(a, i); }},
    {QLatin1StringView("/DevAddr"),
     [](const QStringList& a, qsizetype i, Options& o) { o.DevAddr = valueAfter(a, i); }},
    {QLatin1StringView("/LoSpeed"),
     [](const QStringList& a, qsizetype i, Options& o) { o.LoSpeed = valueAfter(a, i); }},
    {QLatin1StringView("/HiSpeed"),
     [](const QStringList& a, qsizetype i, Options& o) { o.HiSpeed = valueAfter(a, i); }},
    {QLatin1StringView("/Speed"),
     [](const QStringList& a, qsizetype i, Options& o) {
         const QString& speed = valueAfter(a, i);
         o.LoSpeed = speed;
         o.HiSpeed = speed;
     }},
    {QLatin1StringView("/DuViTCP_Interface"),
     [](const QStringList& a, qsizetype i, Options& o) {
         // Enabled first: a missing or bad port leaves the interface on with the port unchanged.
         o.DuViTCP_Enabled = true;
         bool ok = false;
         const ushort port = valueAfter(a, i).toUShort(&ok);
         if (!ok) {
             throw ArgumentError("port is not a 16-bit number");
         }
         o.DuViTCP_Port = port;
     }},
    {QLatin1StringView("/DuViTCP_Bind"),
     [](const QStringList& a, qsizetype i, Options& o) { o.DuViTCP_Bind = valueAfter(a, i); }},
    {QLatin1StringView("/NoUSBDelay"),
     [](const QStringList&, qsizetype, Options& o) { o.DuViTCP_NoUSBDelay = true; }},
    {QLatin1StringView("/DummyBranchID"),
     [](const QStringList&, qsizetype, Options& o) { o.QueryDummyBranchId = true; }},
    {QLatin1StringView("/Port"),
     [](const QStringList& a, qsizetype i, Options& o) { o.Port = valueAfter(a, i); }},
    {QLatin1StringView("/Simulate"), [](const QStringList&, qsizetype, Options& o) { o.Simulate = true; }},
    {QLatin1StringView("/Unattended"),
     [](const QStringList&, qsizetype, Options& o) { o.Unattended = true; }},
    {QLatin1StringView("/ListControls"),
     [](const QStringList&, qsizetype, Options& o) { o.ListControls = true; }},
    {QLatin1StringView("/?"), [](const QStringList&, qsizetype, Options& o) { o.ShowHelp = true; }},
    {QLatin1StringView("--help"), [](const QStringList&, qsizetype, Options& o) { o.ShowHelp = true; }},
    {QLatin1StringView("--version"), [](const QStringList&, qsizetype, Options& o) { o.ShowVersion = true; }},
    {QLatin1StringView("--screenshot"),
     [](const QStringList& a, qsizetype i, Options& o) { o.ScreenshotDir = valueAfter(a, i); }},
};

}  // namespace

void scanCommandLine(const QStringList& arguments, Options& options)
{
    options.programPath = arguments.value(0);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Every option starts so; values and stray words are passed over at once.
        if (!argument.startsWith(QLatin1Char('/')) && !argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        for (const OptionRule& rule : kRules) {
            if (argument != rule.name) {
                continue;
            }
            try {
                rule.handle(arguments, i, options);
            } catch (const ArgumentError&) {
                // A bad argument never stops start-up; the scan goes on with the next one.
            }
        }
    }
}

QString commandLineHelp()
{
    return QStringLiteral(
               "soltara-service %1: service program for the SOLTARA RGB laser module controller\n"
               "\n"
               "Options (exact, case-sensitive; a value is the next argument; the last repeat wins):\n"
               "  /IP <host>                 connect over Ethernet to this host name or IP address\n"
               "  /DevAddr <address>         device address, 0 to 255\n"
               "  /LoSpeed <baud>            initial USB speed (default 57600)\n"
               "  /HiSpeed <baud>            USB speed after the switch (default 1000000)\n"
               "  /Speed <baud>              both USB speeds: no speed switch\n"
               "  /DuViTCP_Interface <port>  enable the remote command interface on this TCP port\n"
               "  /DuViTCP_Bind <address>    local address of the remote interface (default 127.0.0.1;\n"
               "                             e.g. 0.0.0.0 for stations on other hosts)\n"
               "  /NoUSBDelay                shortest USB waits and cycle intervals\n"
               "  /DummyBranchID             send one \"?BI\" frame before each USB identification\n"
               "  /Port <path>               USB: use exactly this serial port (e.g. /dev/serial/by-id/...)\n"
               "  /Simulate                  connect to the built-in virtual device (demo, no hardware)\n"
               "  /Unattended                no message boxes: messages go to the debug output and stderr\n"
               "  /ListControls              print every named control (tab-separated) and exit\n"
               "  /?, --help                 print this help and exit\n"
               "  --version                  print the version and exit\n"
               "  --screenshot <dir>         (developer) save a picture of every tab page into dir and "
               "exit\n")
        .arg(programVersionText());
}

}  // namespace soltara
