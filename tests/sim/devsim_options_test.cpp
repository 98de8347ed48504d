/*
 * Checks how a devsim command line becomes device options, without starting a device. Each test
 * hands a list of arguments to `parse`, which adds the program name, and then looks at the result:
 * an error text, a help request with its text, or the filled options. The tests cover the
 * defaults, one command line that sets the options together, values that must be refused, and the
 * help text. A new option therefore touches several lists here: the long command line and its
 * expectations, the refused values and the help list.
 */
#include <gtest/gtest.h>

#include <map>

#include "sim/devsim_options.h"

using namespace soltara::sim;

namespace {

// The list is taken by value, so adding the program name does not change the caller's arguments.
// That lets the loop over bad values print exactly what it passed in.
DevsimCommandLine parse(QStringList arguments)
{
    // The parser gets the list in the form of argv, where the first entry is the program's name
    // and not an option.
    arguments.prepend("devsim");
    return parseDevsimCommandLine(arguments);
}

}  // namespace

TEST(DevsimOptions, DefaultsToTcpPort50000)
{
    // An empty list stands for devsim started with no options at all, which must be valid.
    const DevsimCommandLine line = parse({});
    // An error ends the test here and prints its text, since the options of a failed parse say
    // nothing about the defaults.
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.options.tcpHost, "127.0.0.1");
    // The port other programs rely on when none is given. It differs from an explicit port 0,
    // which the next test passes.
    EXPECT_EQ(line.options.tcpPort, 50000);
    // An empty link path means that no pty was asked for.
    EXPECT_TRUE(line.options.ptyLink.isEmpty());
}

// The values are chosen to differ from the defaults checked at the end of this test, so an option
// that was parsed but not stored would show up as a mismatch.
TEST(DevsimOptions, ReadsEveryOption)
{
    // Some options are refused when given alone, as RejectsBadValues shows for --answer-for,
    // --answer, --piece-gap-ms and --unplug-after-ms. They pass here because their companions are
    // in the same list, so taking one entry out can make the whole line fail. --bootloader-error
    // is given three times on purpose, to show that it can be repeated.
    const DevsimCommandLine line = parse({"--tcp",
                                          "localhost:0",
                                          "--pty",
                                          "/tmp/x",
                                          "--address",
                                          "7",
                                          "--identification",
                                          "OTHER",
                                          "--version",
                                          "150",
                                          "--build",
                                          "9",
                                          "--device-type",
                                          "7029",
                                          "--hardware-version",
                                          "300",
                                          "--serial-number",
                                          "42",
                                          "--drop",
                                          "0.5",
                                          "--corrupt",
                                          "0.25",
                                          "--delay-ms",
                                          "30",
                                          "--delay-rate",
                                          "0.5",
                                          "--wrong-sequence",
                                          "0.1",
                                          "--wrong-address",
                                          "0.2",
                                          "--wrong-ack-crc",
                                          "0.3",
                                          "--error-for",
                                          "?VI",
                                          "--error-code",
                                          "1A",
                                          "--silent-after",
                                          "10",
                                          "--close-after",
                                          "4",
                                          "--unplug-after-ms",
                                          "100",
                                          "--replug-after-ms",
                                          "200",
                                          "--seed",
                                          "99",
                                          "--baud",
                                          "57600",
                                          "--latency-ms",
                                          "2",
                                          "--reset-silence-ms",
                                          "500",
                                          "--init-ms",
                                          "50",
                                          "--time-scale",
                                          "0.01",
                                          "--log",
                                          "/tmp/log.txt",
                                          "--answer-for",
                                          "?SD",
                                          "--answer",
                                          "X",
                                          "--piece-size",
                                          "5",
                                          "--piece-gap-ms",
                                          "3",
                                          "--byte-baud",
                                          "9600",
                                          "--stray",
                                          "0.4",
                                          "--repeat-previous",
                                          "0.6",
                                          "--lower-case-hex",
                                          "--ignore-host-speed",
                                          "--reset-drops-tcp",
                                          "--bootloader-activate-ms",
                                          "20",
                                          "--bootloader-clear-ms",
                                          "4000",
                                          "--bootloader-verify-ms",
                                          "30",
                                          "--bootloader-install-ms",
                                          "600",
                                          "--boot-version",
                                          "210",
                                          "--boot-build",
                                          "5000",
                                          "--bootloader-error",
                                          "download=0x10",
                                          "--bootloader-error",
                                          "boot=256",
                                          "--bootloader-error",
                                          "download=0X20",
                                          "--lut-busy-pages",
                                          "2",
                                          "--lut-busy-analyses",
                                          "3",
                                          "--lut-analyze-ms",
                                          "750",
                                          "--recorder-depth",
                                          "32768",
                                          "--recorder-start-index",
                                          "65500",
                                          "--recorder-lag",
                                          "6:12",
                                          "--tuning-ramp-ms",
                                          "0",
                                          "--tuning-prepare-ms",
                                          "40",
                                          "--tuning-acquire-ms",
                                          "3600000"});
    // Must come before the comparisons: one refused option would otherwise show up as a long run
    // of mismatches and hide the parser's own message.
    ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    const DeviceOptions& o = line.options;
    EXPECT_EQ(o.tcpHost, "localhost");
    // Port 0 has to be kept as given and not replaced by the default 50000. It asks the system for
    // a free port, which the process test depends on.
    EXPECT_EQ(o.tcpPort, 0);
    EXPECT_EQ(o.ptyLink, "/tmp/x");
    EXPECT_EQ(o.address, 7);
    EXPECT_EQ(o.identification, "OTHER");
    EXPECT_EQ(o.version, 150);
    EXPECT_EQ(o.build, 9);
    EXPECT_EQ(o.deviceType, 7029u);
    EXPECT_EQ(o.hardwareVersion, 300);
    EXPECT_EQ(o.serialNumber, 42);
    // The rates are compared exactly. That works for 0.1 or 0.3 as well, because the text and the
    // literal round to the same double; a detour through float would break it.
    EXPECT_EQ(o.failures.dropRate, 0.5);
    EXPECT_EQ(o.failures.corruptRate, 0.25);
    EXPECT_EQ(o.failures.delayMs, 30);
    EXPECT_EQ(o.failures.delayRate, 0.5);
    EXPECT_EQ(o.failures.wrongSequenceRate, 0.1);
    EXPECT_EQ(o.failures.wrongAddressRate, 0.2);
    EXPECT_EQ(o.failures.wrongAckCrcRate, 0.3);
    EXPECT_EQ(o.failures.errorForRequest, "?VI");
    // The error code is read as hex without a prefix, so "1A" is 26. Numbers such as the device
    // type or the serial number are read as decimal.
    EXPECT_EQ(o.failures.errorCode, 0x1A);
    EXPECT_EQ(o.failures.silentAfter, 10);
    EXPECT_EQ(o.failures.closeAfter, 4);
    // The two times are separate fields, unplug at 100 and replug at 200, so swapping them in the
    // parser would fail here.
    EXPECT_EQ(o.unplugAfterMs, 100);
    EXPECT_EQ(o.replugAfterMs, 200);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.baud, 57600);
    EXPECT_EQ(o.latencyMs, 2);
    EXPECT_EQ(o.resetSilenceMs, 500);
    EXPECT_EQ(o.initMs, 50);
    // A scale below 1 shortens the simulated times: the process test turns ten minutes into 0.3 s
    // with 0.0005.
    EXPECT_EQ(o.timeScale, 0.01);
    EXPECT_EQ(o.logFile, "/tmp/log.txt");
    // The answer override needs both halves, the request to match and the payload to send. Either
    // one alone is refused.
    EXPECT_EQ(o.failures.answerForRequest, "?SD");
    EXPECT_EQ(o.failures.answerPayload, "X");
    EXPECT_EQ(o.failures.pieceSize, 5);
    EXPECT_EQ(o.failures.pieceGapMs, 3);
    EXPECT_EQ(o.failures.byteBaud, 9600);
    EXPECT_EQ(o.failures.strayRate, 0.4);
    EXPECT_EQ(o.failures.repeatPreviousRate, 0.6);
    EXPECT_TRUE(o.failures.lowerCaseHex);
    // The option is worded as a negative, so giving the flag sets this field to false while the
    // other flags here set theirs to true.
    EXPECT_FALSE(o.checkHostSpeed);
    EXPECT_TRUE(o.resetDropsTcp);
    EXPECT_EQ(o.bootloader.activateMs, 20);
    EXPECT_EQ(o.bootloader.clearMs, 4000);
    EXPECT_EQ(o.bootloader.verifyMs, 30);
    EXPECT_EQ(o.bootloader.installMs, 600);
    EXPECT_EQ(o.bootloader.bootVersion, 210);
    EXPECT_EQ(o.bootloader.bootBuild, 5000);
    // The two download entries are 0x10 and 0X20, which together make 0x30; the boot entry is
    // decimal 256, which is 0x100. So both spellings of the hex prefix and plain decimal are
    // accepted. Comparing whole maps also proves that no other step received an error.
    const std::map<BootloaderStep, std::uint32_t> errors{{BootloaderStep::Download, 0x30},
                                                         {BootloaderStep::Boot, 0x100}};
    EXPECT_EQ(o.bootloader.errors, errors) << "repeated steps add up";
    EXPECT_EQ(o.lookupTable.busyPages, 2);
    EXPECT_EQ(o.lookupTable.busyAnalyses, 3);
    EXPECT_EQ(o.lookupTable.analyzeMs, 750);
    // 32768 is the largest depth taken; 32769 is refused below.
    EXPECT_EQ(o.recorder.depth, 32768);
    // 65535 is the largest value of a 16-bit index, and 65536 is refused below. A start at 65500
    // leaves only 36 steps before such an index wraps to 0.
    EXPECT_EQ(o.recorder.startIndex, 65500);
    // "6:12" splits at the colon into instance 6 and a lag of 12 samples. Instance 6 is accepted
    // while 0 and 7 are refused, so this is the upper edge of the range.
    EXPECT_EQ(o.recorder.lagInstance, 6);
    EXPECT_EQ(o.recorder.lagSamples, 12);
    // Zero is a valid duration and has to survive as zero, not fall back to the default of 3000.
    EXPECT_EQ(o.autoTuning.rampMs, 0);
    EXPECT_EQ(o.autoTuning.prepareMs, 40);
    // 3600000 ms is one hour and the longest time accepted; one millisecond more is refused below.
    EXPECT_EQ(o.autoTuning.acquireMs, 3600000);

    // A second parse with no arguments gives fresh options, so nothing set by the long command
    // line can leak into the defaults.
    const DeviceOptions defaults = parse({}).options;
    EXPECT_TRUE(defaults.checkHostSpeed) << "a real line garbles a speed mismatch";
    EXPECT_FALSE(defaults.resetDropsTcp);
    EXPECT_FALSE(defaults.failures.lowerCaseHex);
    EXPECT_EQ(defaults.bootloader.clearMs, 3500) << "past the program's 3 s Ethernet time-out";
    // Without --boot-version the field holds -1, so code that reads it has to allow for a negative
    // number.
    EXPECT_EQ(defaults.bootloader.bootVersion, -1);
    EXPECT_TRUE(defaults.bootloader.errors.empty());
    EXPECT_EQ(defaults.lookupTable.busyPages, 0);
    EXPECT_EQ(defaults.lookupTable.analyzeMs, 200);
    EXPECT_EQ(defaults.recorder.depth, 4096);
    // Instance 0 cannot be given on the command line, so it can stand for no lagging instance.
    EXPECT_EQ(defaults.recorder.lagInstance, 0);
    EXPECT_EQ(defaults.autoTuning.rampMs, 3000);
    EXPECT_EQ(defaults.autoTuning.prepareMs, 2000);
    EXPECT_EQ(defaults.autoTuning.acquireMs, 5000);
}

// Each entry is a complete command line with one thing wrong. Values just past a limit are paired
// with the accepted limit in the test above, so moving a limit means changing both places.
TEST(DevsimOptions, RejectsBadValues)
{
    // Port 70000 is above 65535, and ":5" has no host. "nan" needs its own check, because NaN
    // compares false with everything and slips past a plain test for zero or less. 0x100000000 is
    // 2^32, one more than 32 bits can hold. "download" lacks the equals sign, "download=" lacks
    // the number, and "flash" is not a known step. A recorder lag needs both numbers, an instance
    // in range and a lag that is not negative.
    const QStringList bad[] = {{"--tcp", "127.0.0.1:70000"},
                               {"--tcp", ":5"},
                               {"--drop", "1.5"},
                               {"--address", "0"},
                               {"--seed", "x"},
                               {"--error-code", "XYZ"},
                               {"--unplug-after-ms", "5"},
                               {"--nonsense"},
                               {"positional"},
                               {"--time-scale", "0"},
                               {"--time-scale", "-1"},
                               {"--time-scale", "nan"},
                               {"--time-scale", "x"},
                               {"--answer-for", "?SD"},
                               {"--answer", "X"},
                               {"--piece-size", "0"},
                               {"--piece-gap-ms", "5"},
                               {"--byte-baud", "0"},
                               {"--stray", "2"},
                               {"--repeat-previous", "-0.1"},
                               {"--bootloader-clear-ms", "-1"},
                               {"--boot-version", "x"},
                               {"--bootloader-error", "flash=0x10"},
                               {"--bootloader-error", "download"},
                               {"--bootloader-error", "download="},
                               {"--bootloader-error", "download=0xZ"},
                               {"--bootloader-error", "download=0x100000000"},
                               {"--lut-busy-pages", "-1"},
                               {"--lut-busy-analyses", "x"},
                               {"--lut-analyze-ms", "-5"},
                               {"--recorder-depth", "0"},
                               {"--recorder-depth", "32769"},
                               {"--recorder-start-index", "65536"},
                               {"--recorder-lag", "7:5"},
                               {"--recorder-lag", "0:5"},
                               {"--recorder-lag", "3"},
                               {"--recorder-lag", "3:-1"},
                               {"--tuning-ramp-ms", "-1"},
                               {"--tuning-prepare-ms", "x"},
                               {"--tuning-acquire-ms", "3600001"}};
    // Each line is parsed on its own, so one refusal cannot cover for another.
    for (const QStringList& arguments : bad) {
        // Only the presence of an error is checked, not its wording, so a new entry should hold a
        // single reason to be refused. On failure the message shows the command line that got
        // through.
        EXPECT_FALSE(parse(arguments).error.isEmpty()) << arguments.join(' ').toStdString();
    }
}

// Keeps the help text in step with the parser: an option dropped from the help or renamed there
// fails by name.
TEST(DevsimOptions, HelpDocumentsEveryOption)
{
    const DevsimCommandLine line = parse({"--help"});
    // Asking for help is reported through its own flag, with the text returned to the caller, so
    // the test can read it without catching printed output.
    EXPECT_TRUE(line.help);
    // This list is kept by hand. An option missing from it is not checked, so add new ones here as
    // well.
    for (const char* option : {"--tcp",
                               "--pty",
                               "--address",
                               "--identification",
                               "--version",
                               "--build",
                               "--device-type",
                               "--hardware-version",
                               "--serial-number",
                               "--drop",
                               "--corrupt",
                               "--delay-ms",
                               "--delay-rate",
                               "--wrong-sequence",
                               "--wrong-address",
                               "--wrong-ack-crc",
                               "--error-for",
                               "--error-code",
                               "--silent-after",
                               "--close-after",
                               "--unplug-after-ms",
                               "--replug-after-ms",
                               "--seed",
                               "--baud",
                               "--latency-ms",
                               "--reset-silence-ms",
                               "--init-ms",
                               "--time-scale",
                               "--log",
                               "--answer-for",
                               "--answer",
                               "--piece-size",
                               "--piece-gap-ms",
                               "--byte-baud",
                               "--stray",
                               "--repeat-previous",
                               "--lower-case-hex",
                               "--ignore-host-speed",
                               "--reset-drops-tcp",
                               "--bootloader-activate-ms",
                               "--bootloader-clear-ms",
                               "--bootloader-verify-ms",
                               "--bootloader-install-ms",
                               "--boot-version",
                               "--boot-build",
                               "--bootloader-error",
                               "--lut-busy-pages",
                               "--lut-busy-analyses",
                               "--lut-analyze-ms",
                               "--recorder-depth",
                               "--recorder-start-index",
                               "--recorder-lag",
                               "--tuning-ramp-ms",
                               "--tuning-prepare-ms",
                               "--tuning-acquire-ms"}) {
        // Looks for the option's exact spelling anywhere in the text, so layout and wording of the
        // help can change freely.
        EXPECT_TRUE(line.helpText.contains(QLatin1String(option))) << option;
    }
}
