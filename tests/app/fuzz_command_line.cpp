// Any bytes as a command line (arguments split at NUL bytes, read as UTF-8): the scan never throws
// and each option ends as its last occurrence with a value set it; a port is only ever a 16-bit number.
#include <array>
#include <cstdlib>
#include <iterator>
#include <optional>

#include <QLatin1StringView>
#include <QStringList>

#include "app/options.h"

namespace {

using soltara::Options;
using namespace Qt::StringLiterals;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

/// Where each option last appears, and where it last appears with a value after it: one pass over
/// the arguments against a fixed list of names, with no allocation, so that long inputs stay cheap.
class Given
{
public:
    explicit Given(const QStringList& arguments) : arguments_(arguments)
    {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            for (std::size_t n = 0; n < std::size(kNames); ++n) {
                if (arguments[i] == kNames[n]) {
                    last_[n] = i;
                    if (i + 1 < arguments.size()) {
                        lastWithValue_[n] = i;
                    }
                }
            }
        }
    }

    /// The value after the last occurrence of `name` that has one, or nothing.
    std::optional<QString> lastValue(QLatin1StringView name) const
    {
        const qsizetype at = lastWithValue_[indexOf(name)];
        return at < 0 ? std::nullopt : std::optional(arguments_[at + 1]);
    }

    /// The position of the last occurrence of `name` that has a value, or -1.
    qsizetype lastValuePosition(QLatin1StringView name) const { return lastWithValue_[indexOf(name)]; }

    bool present(QLatin1StringView name) const { return last_[indexOf(name)] >= 0; }

private:
    static constexpr QLatin1StringView kNames[] = {
        QLatin1StringView("/IP"),
        QLatin1StringView("/DevAddr"),
        QLatin1StringView("/Port"),
        QLatin1StringView("/DuViTCP_Bind"),
        QLatin1StringView("--screenshot"),
        QLatin1StringView("/LoSpeed"),
        QLatin1StringView("/HiSpeed"),
        QLatin1StringView("/Speed"),
        QLatin1StringView("/DuViTCP_Interface"),
        QLatin1StringView("/NoUSBDelay"),
        QLatin1StringView("/DummyBranchID"),
        QLatin1StringView("/Simulate"),
        QLatin1StringView("/Unattended"),
        QLatin1StringView("/ListControls"),
        QLatin1StringView("/?"),
        QLatin1StringView("--help"),
        QLatin1StringView("--version"),
    };

    static std::size_t indexOf(QLatin1StringView name)
    {
        for (std::size_t n = 0; n < std::size(kNames); ++n) {
            if (kNames[n] == name) {
                return n;
            }
        }
        std::abort();  // a name the checks use but the list lacks
    }

    const QStringList& arguments_;
    std::array<qsizetype, std::size(kNames)> last_ = filled();
    std::array<qsizetype, std::size(kNames)> lastWithValue_ = filled();

    static constexpr std::array<qsizetype, std::size(kNames)> filled()
    {
        std::array<qsizetype, std::size(kNames)> positions{};
        positions.fill(-1);
        return positions;
    }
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
    check(options.IP == given.lastValue("/IP"_L1));
    check(options.DevAddr == given.lastValue("/DevAddr"_L1));
    check(options.Port == given.lastValue("/Port"_L1));
    check(options.DuViTCP_Bind == given.lastValue("/DuViTCP_Bind"_L1));
    check(options.ScreenshotDir == given.lastValue("--screenshot"_L1));
    // "/Speed" sets both; whichever of it and the single option comes last with a value gives it.
    const qsizetype speedAt = given.lastValuePosition("/Speed"_L1);
    for (const auto& [single, value] :
         {std::pair("/LoSpeed"_L1, &options.LoSpeed), std::pair("/HiSpeed"_L1, &options.HiSpeed)}) {
        const qsizetype singleAt = given.lastValuePosition(single);
        check(*value == given.lastValue(singleAt > speedAt ? single : "/Speed"_L1));
    }

    check(options.DuViTCP_Enabled == given.present("/DuViTCP_Interface"_L1));
    check(options.DuViTCP_Port >= 0 && options.DuViTCP_Port <= 65535);
    check(options.DuViTCP_Port == 0 || options.DuViTCP_Enabled);
    if (const auto port = given.lastValue("/DuViTCP_Interface"_L1)) {
        bool ok = false;
        const ushort number = port->toUShort(&ok);
        check(!ok || options.DuViTCP_Port == number);
    }
    check(options.DuViTCP_NoUSBDelay == given.present("/NoUSBDelay"_L1));
    check(options.QueryDummyBranchId == given.present("/DummyBranchID"_L1));
    check(options.Simulate == given.present("/Simulate"_L1));
    check(options.Unattended == given.present("/Unattended"_L1));
    check(options.ListControls == given.present("/ListControls"_L1));
    check(options.ShowHelp == (given.present("/?"_L1) || given.present("--help"_L1)));
    check(options.ShowVersion == given.present("--version"_L1));
    return 0;
}
