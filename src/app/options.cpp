#include "app/options.h"

#include "app/version.h"

namespace soltara {
namespace {

/// An option's value is the next argument; `value` is null when the option is the last argument.
/// A handler with nothing to use leaves the options as they are.
using Handler = void (*)(const QString* value, Options& options);

/// A value option: it keeps the value after its last occurrence that has one.
template <std::optional<QString> Options::*field>
void storeValue(const QString* value, Options& options)
{
    if (value) {
        options.*field = *value;
    }
}

/// A switch: present anywhere, it is on.
template <bool Options::*flag>
void setFlag(const QString*, Options& options)
{
    options.*flag = true;
}

struct OptionRule
{
    QLatin1StringView name;
    Handler handle;
};

const OptionRule kRules[] = {
    {QLatin1StringView("/IP"), storeValue<&Options::IP>},
    {QLatin1StringView("/DevAddr"), storeValue<&Options::DevAddr>},
    {QLatin1StringView("/LoSpeed"), storeValue<&Options::LoSpeed>},
    {QLatin1StringView("/HiSpeed"), storeValue<&Options::HiSpeed>},
    {QLatin1StringView("/Speed"),
     [](const QString* v, Options& o) {
         if (v) {
             o.LoSpeed = *v;
             o.HiSpeed = *v;
         }
     }},
    {QLatin1StringView("/DuViTCP_Interface"),
     [](const QString* v, Options& o) {
         // Enabled first: a missing or bad port leaves the interface on with the port unchanged.
         o.DuViTCP_Enabled = true;
         bool ok = false;
         const ushort port = v ? v->toUShort(&ok) : 0;
         if (ok) {
             o.DuViTCP_Port = port;
         }
     }},
    {QLatin1StringView("/DuViTCP_Bind"), storeValue<&Options::DuViTCP_Bind>},
    {QLatin1StringView("/NoUSBDelay"), setFlag<&Options::DuViTCP_NoUSBDelay>},
    {QLatin1StringView("/DummyBranchID"), setFlag<&Options::QueryDummyBranchId>},
    {QLatin1StringView("/Port"), storeValue<&Options::Port>},
    {QLatin1StringView("/Simulate"), setFlag<&Options::Simulate>},
    {QLatin1StringView("/Unattended"), setFlag<&Options::Unattended>},
    {QLatin1StringView("/ListControls"), setFlag<&Options::ListControls>},
    {QLatin1StringView("/Doctor"), setFlag<&Options::Doctor>},
    {QLatin1StringView("/?"), setFlag<&Options::ShowHelp>},
    {QLatin1StringView("--help"), setFlag<&Options::ShowHelp>},
    {QLatin1StringView("--version"), setFlag<&Options::ShowVersion>},
    {QLatin1StringView("--screenshot"), storeValue<&Options::ScreenshotDir>},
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
        const QString* value = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
        for (const OptionRule& rule : kRules) {
            if (argument == rule.name) {
                // A bad or missing value never stops start-up; the scan goes on with the next argument.
                rule.handle(value, options);
                break;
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
               "  /Doctor                    check the connection (with /Port or /IP: that one), print what\n"
               "                             is wrong and how to fix it, and exit (1 when a problem was "
               "found)\n"
               "  /?, --help                 print this help and exit\n"
               "  --version                  print the version and exit\n"
               "  --screenshot <dir>         (developer) save a picture of every tab page into dir and "
               "exit\n")
        .arg(programVersionText());
}

}  // namespace soltara
