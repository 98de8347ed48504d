/*
 * Checks how command-line words end up in an Options value. The helper scan() builds an argument
 * list from C strings, has scanCommandLine fill a fresh Options and returns it, so a test sees
 * only what its own words changed. Texts are kept as typed, while the port is turned into a
 * number. The last test holds the help text against the option names.
 */
#include <gtest/gtest.h>

#include "support/program_fixture.h"

#include "app/options.h"

namespace soltara {
namespace {

Options scan(std::initializer_list<const char*> args)
{
    QStringList arguments{QStringLiteral("/usr/bin/soltara-service")};
    for (const char* arg : args) {
        arguments << QString::fromUtf8(arg);
    }
    Options options;
    scanCommandLine(arguments, options);
    return options;
}

TEST(CommandLine, NoArgumentsChangeNothing)
{
    const Options o = scan({});
    // The text options are optionals, so false here means never given, which is not the same as
    // given with an empty text.
    EXPECT_FALSE(o.IP || o.DevAddr || o.LoSpeed || o.HiSpeed || o.ScreenshotDir);
    EXPECT_FALSE(o.DuViTCP_Enabled || o.DuViTCP_NoUSBDelay || o.QueryDummyBranchId || o.Unattended);
    EXPECT_EQ(o.DuViTCP_Port, 0);
}

TEST(CommandLine, ValuesAreScannedAsOptionsToo)
{
    // A word used as a value is not skipped afterwards: /DevAddr becomes the text of /IP and still
    // acts as an option that takes 5.
    const Options o = scan({"/IP", "/DevAddr", "5"});
    EXPECT_EQ(o.IP, QStringLiteral("/DevAddr"));
    EXPECT_EQ(o.DevAddr, QStringLiteral("5"));

    const Options listed = scan({"/IP", "/ListControls"});
    EXPECT_EQ(listed.IP, QStringLiteral("/ListControls"));
    EXPECT_TRUE(listed.ListControls);
}

TEST(CommandLine, OptionWithoutValueChangesNothing)
{
    EXPECT_FALSE(scan({"/IP"}).IP);
    // The closing /DevAddr has no word after it, so the earlier 3 stays. An empty optional also
    // compares unequal to 3, so a lost value fails here too.
    EXPECT_FALSE(scan({"/DevAddr", "3", "/DevAddr"}).DevAddr != QStringLiteral("3"));
    EXPECT_FALSE(scan({"--screenshot"}).ScreenshotDir);
}

TEST(CommandLine, HostAddressAndSpeeds)
{
    const Options o = scan({"/IP", "10.0.0.5", "/DevAddr", "3", "/LoSpeed", "9600", "/HiSpeed", "115200"});
    EXPECT_EQ(o.IP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(o.DevAddr, QStringLiteral("3"));
    EXPECT_EQ(o.LoSpeed, QStringLiteral("9600"));
    EXPECT_EQ(o.HiSpeed, QStringLiteral("115200"));
    // Not checked here: the link reads the texts when it uses them.
    EXPECT_EQ(scan({"/DevAddr", "x7"}).DevAddr, QStringLiteral("x7"));
}

TEST(CommandLine, SpeedSetsBothAndTheLastRepeatWins)
{
    const Options both = scan({"/Speed", "57600"});
    EXPECT_EQ(both.LoSpeed, QStringLiteral("57600"));
    EXPECT_EQ(both.HiSpeed, QStringLiteral("57600"));

    // Read from left to right, /Speed 3 overwrites both 1 and 2, then /HiSpeed 4 replaces only the
    // high speed.
    const Options later =
        scan({"/LoSpeed", "1", "/HiSpeed", "2", "/Speed", "3", "/HiSpeed", "4", "/IP", "a", "/IP", "b"});
    EXPECT_EQ(later.LoSpeed, QStringLiteral("3"));
    EXPECT_EQ(later.HiSpeed, QStringLiteral("4"));
    EXPECT_EQ(later.IP, QStringLiteral("b"));
}

TEST(CommandLine, RemoteInterfacePort)
{
    struct Case
    {
        std::initializer_list<const char*> args;
        std::int32_t port;
    };
    // Naming the option enables the interface even without a usable port. The number must fit 16
    // bits: 65535 is taken, while 65536 and -1 leave the 0. In the last row "bad" leaves the
    // earlier 7000 in place.
    const Case cases[] = {
        {{"/DuViTCP_Interface", "5025"}, 5025},
        {{"/DuViTCP_Interface", "x"}, 0},
        {{"/DuViTCP_Interface"}, 0},
        {{"/DuViTCP_Interface", "65536"}, 0},
        {{"/DuViTCP_Interface", "-1"}, 0},
        {{"/DuViTCP_Interface", "65535"}, 65535},
        {{"/DuViTCP_Interface", "7000", "/DuViTCP_Interface", "bad"}, 7000},
    };
    for (const Case& c : cases) {
        const Options o = scan(c.args);
        EXPECT_TRUE(o.DuViTCP_Enabled);
        EXPECT_EQ(o.DuViTCP_Port, c.port) << *std::prev(c.args.end());
    }
}

TEST(CommandLine, SwitchesAreExactAndCaseSensitive)
{
    const Options o = scan({"/NoUSBDelay", "/DummyBranchID", "/Unattended", "--version", "/?"});
    EXPECT_TRUE(o.DuViTCP_NoUSBDelay);
    EXPECT_TRUE(o.QueryDummyBranchId);
    EXPECT_TRUE(o.Unattended);
    EXPECT_TRUE(o.ShowVersion);
    EXPECT_TRUE(o.ShowHelp);
    EXPECT_TRUE(scan({"--help"}).ShowHelp);

    const Options none =
        scan({"/ip", "10.0.0.5", "/nousbdelay", "/IP=1", " /Unattended", "-help", "/doctor"});
    EXPECT_FALSE(none.IP || none.DuViTCP_NoUSBDelay || none.Unattended || none.ShowHelp || none.Doctor);
    // A value that begins with a slash does not keep the scan from reaching /Doctor.
    EXPECT_TRUE(scan({"/Port", "/dev/ttyUSB1", "/Doctor"}).Doctor);
}

TEST(CommandLine, ProgramPathIsScannedLikeAnyArgument)
{
    Options o;
    scanCommandLine({QStringLiteral("/NoUSBDelay")}, o);
    EXPECT_TRUE(o.DuViTCP_NoUSBDelay);
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const QString help = commandLineHelp();
    for (const char* option : {"/IP", "/DevAddr", "/LoSpeed", "/HiSpeed", "/Speed", "/DuViTCP_Interface",
                               "/NoUSBDelay", "/DummyBranchID", "/Unattended", "/ListControls", "/Doctor",
                               "/?", "--help", "--version", "--screenshot"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
}

}  // namespace
}  // namespace soltara
