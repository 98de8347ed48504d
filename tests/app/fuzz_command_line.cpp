// Any bytes as a command line (arguments split at NUL bytes, read as UTF-8): the scan never throws
// and each option ends as its last occurrence with a value set it; a port is only ever a 16-bit number.
#include <cstdlib>

#include <QStringList>

#include "app/options.h"

namespace {

using soltara::Options;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// The value after the last occurrence of `name` that has one, or nothing.
std::optional<QString> lastValue(const QStringList& arguments, const char* name)
{
    for (qsizetype i = arguments.size() - 2; i >= 0; --i) {
        if (arguments[i] == QLatin1String(name)) {
            return arguments[i + 1];
        }
    }
    return std::nullopt;
}

bool present(const QStringList& arguments, const char* name)
{
    return arguments.contains(QLatin1String(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0')) {
        arguments << QString::fromUtf8(argument);
    }
    Options options;
    soltara::scanCommandLine(arguments, options);

    check(options.programPath == arguments.value(0));
    check(options.IP == lastValue(arguments, "/IP"));
    check(options.DevAddr == lastValue(arguments, "/DevAddr"));
    check(options.Port == lastValue(arguments, "/Port"));
    check(options.DuViTCP_Bind == lastValue(arguments, "/DuViTCP_Bind"));
    check(options.ScreenshotDir == lastValue(arguments, "--screenshot"));
    // "/Speed" sets both; whichever of it and the single option comes last wins.
    check(options.LoSpeed.has_value() ==
          (lastValue(arguments, "/LoSpeed") || lastValue(arguments, "/Speed")));
    check(options.HiSpeed.has_value() ==
          (lastValue(arguments, "/HiSpeed") || lastValue(arguments, "/Speed")));
    check(!options.LoSpeed || options.LoSpeed == lastValue(arguments, "/LoSpeed") ||
          options.LoSpeed == lastValue(arguments, "/Speed"));

    check(options.DuViTCP_Enabled == present(arguments, "/DuViTCP_Interface"));
    check(options.DuViTCP_Port >= 0 && options.DuViTCP_Port <= 65535);
    check(options.DuViTCP_Port == 0 || options.DuViTCP_Enabled);
    if (const auto port = lastValue(arguments, "/DuViTCP_Interface")) {
        bool ok = false;
        const ushort number = port->toUShort(&ok);
        check(!ok || options.DuViTCP_Port == number);
    }
    check(options.DuViTCP_NoUSBDelay == present(arguments, "/NoUSBDelay"));
    check(options.QueryDummyBranchId == present(arguments, "/DummyBranchID"));
    check(options.Simulate == present(arguments, "/Simulate"));
    check(options.Unattended == present(arguments, "/Unattended"));
    check(options.ListControls == present(arguments, "/ListControls"));
    check(options.ShowHelp == (present(arguments, "/?") || present(arguments, "--help")));
    check(options.ShowVersion == present(arguments, "--version"));
    return 0;
}
