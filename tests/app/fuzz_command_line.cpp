// Any bytes as a command line (arguments split at NUL bytes, read as UTF-8): the scan never throws
// and each option ends as its last occurrence with a value set it; a port is only ever a 16-bit number.
#include <cstdlib>

#include <QHash>
#include <QSet>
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

/// Each argument's last position that has a value after it, and every argument given: one pass
/// each, so that long inputs stay cheap.
struct Given
{
    explicit Given(const QStringList& arguments) : arguments(arguments)
    {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            all.insert(arguments[i]);
            if (i + 1 < arguments.size()) {
                lastWithValue.insert(arguments[i], i);
            }
        }
    }

    /// The value after the last occurrence of `name` that has one, or nothing.
    std::optional<QString> lastValue(const char* name) const
    {
        const auto found = lastWithValue.constFind(QLatin1String(name));
        return found == lastWithValue.cend() ? std::nullopt : std::optional(arguments[*found + 1]);
    }

    bool present(const char* name) const { return all.contains(QLatin1String(name)); }

    const QStringList& arguments;
    QHash<QString, qsizetype> lastWithValue;
    QSet<QString> all;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0')) {
        arguments << QString::fromUtf8(argument);
    }
    const Given given(arguments);
    Options options;
    soltara::scanCommandLine(arguments, options);

    check(options.programPath == arguments.value(0));
    check(options.IP == given.lastValue("/IP"));
    check(options.DevAddr == given.lastValue("/DevAddr"));
    check(options.Port == given.lastValue("/Port"));
    check(options.DuViTCP_Bind == given.lastValue("/DuViTCP_Bind"));
    check(options.ScreenshotDir == given.lastValue("--screenshot"));
    // "/Speed" sets both; whichever of it and the single option comes last wins.
    check(options.LoSpeed.has_value() == (given.lastValue("/LoSpeed") || given.lastValue("/Speed")));
    check(options.HiSpeed.has_value() == (given.lastValue("/HiSpeed") || given.lastValue("/Speed")));
    check(!options.LoSpeed || options.LoSpeed == given.lastValue("/LoSpeed") ||
          options.LoSpeed == given.lastValue("/Speed"));

    check(options.DuViTCP_Enabled == given.present("/DuViTCP_Interface"));
    check(options.DuViTCP_Port >= 0 && options.DuViTCP_Port <= 65535);
    check(options.DuViTCP_Port == 0 || options.DuViTCP_Enabled);
    if (const auto port = given.lastValue("/DuViTCP_Interface")) {
        bool ok = false;
        const ushort number = port->toUShort(&ok);
        check(!ok || options.DuViTCP_Port == number);
    }
    check(options.DuViTCP_NoUSBDelay == given.present("/NoUSBDelay"));
    check(options.QueryDummyBranchId == given.present("/DummyBranchID"));
    check(options.Simulate == given.present("/Simulate"));
    check(options.Unattended == given.present("/Unattended"));
    check(options.ListControls == given.present("/ListControls"));
    check(options.ShowHelp == (given.present("/?") || given.present("--help")));
    check(options.ShowVersion == given.present("--version"));
    return 0;
}
