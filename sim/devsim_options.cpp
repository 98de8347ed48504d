/*
 * Turns the simulator's command line into a DevsimCommandLine with the device options, the help
 * text and, on failure, an error message. Small converters check the text of single values, and
 * parseDevsimCommandLine declares the options, lets Qt split the arguments, then converts and
 * range-checks each value before testing combinations. Processing stops at the first problem, and
 * the options may then be only partly filled. Callers therefore have to look at help and error
 * before they use them. Printing and exiting are left to the caller.
 */
#include "sim/devsim_options.h"

#include <QCommandLineParser>

#include "sim/bootloader_options.h"
#include "sim/recorder.h"
#include "sim/time_scale.h"

namespace soltara::sim {
namespace {

// Used only when neither --tcp nor --pty is given. The help text of --tcp spells the same number
// out, so change both together.
constexpr int kDefaultPort = 50000;

// Accepts a whole number from minimum to maximum, both included. On failure *out keeps its old
// value, which lets callers pass a field that already holds its default.
bool toInt(const QString& text, int minimum, int maximum, int* out)
{
    bool ok = false;
    // Base 0 picks the base from the prefix: 0x1F is 31 and, with a leading zero, 010 is octal 8.
    // Parsing in 64 bits lets a number such as 2147483648 be read correctly and then fail the
    // range check, rather than overflow an int. Empty text or trailing letters clear ok.
    const qlonglong value = text.toLongLong(&ok, 0);
    if (!ok || value < minimum || value > maximum) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// STEP=FLAGS, FLAGS in hex with 0x or in decimal.
bool toBootloaderError(const QString& text, BootloaderStep* step, std::uint32_t* flags)
{
    // For download=0x10 the sign is at position 8, so the step name is the first 8 characters and
    // the flags text starts at position 9. Without a sign the position is -1 and the two calls
    // below work on the whole text; the check on equals then refuses it whatever they returned.
    const qsizetype equals = text.indexOf('=');
    const auto named = bootloaderStepNamed(text.left(equals).toStdString());
    bool ok = false;
    const qulonglong value = text.mid(equals + 1).toULongLong(&ok, 0);
    // The value is read in 64 bits so that something like 0x100000000 is seen as too large instead
    // of losing its upper bits in the cast. Both outputs are written only after all the conditions
    // have passed.
    if (equals < 0 || !named || !ok || value > 0xFFFFFFFFu) {
        return false;
    }
    *step = *named;
    *flags = static_cast<std::uint32_t>(value);
    return true;
}

// INSTANCE:SAMPLES
bool toRecorderLag(const QString& text, RecorderOptions* options)
{
    const qsizetype colon = text.indexOf(':');
    int instance = 0;
    int samples = 0;
    // The colon is tested first, so the two halves are cut only when there is one. For 3:100 the
    // instance is 3 and the lag 100 samples; 0:100 fails because instances count from 1, while a
    // lag of 0 is accepted.
    if (colon < 0 || !toInt(text.left(colon), 1, Recorder::kChannels, &instance) ||
        !toInt(text.mid(colon + 1), 0, 65535, &samples)) {
        return false;
    }
    // Both numbers are stored together after both were accepted, so a bad sample count does not
    // leave a new instance paired with an old lag.
    options->lagInstance = instance;
    options->lagSamples = samples;
    return true;
}

bool toRate(const QString& text, double* out)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || value > 1) {
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

// Expects the program name as the first argument, as QCoreApplication::arguments() delivers it,
// since the parser skips that entry. An empty error in the result means the options are complete.
// Options that were not given keep the values DeviceOptions starts with.
DevsimCommandLine parseDevsimCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Virtual device: speaks the device protocol over TCP and/or a pseudo-terminal.\n"
        "Prints one line starting with READY once it listens, then runs until SIGINT or SIGTERM.");
    // Makes -tcp mean the same as --tcp. By Qt's default a single dash would introduce a group of
    // one-letter options, here t, c and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared as an ordinary option, and read with parse() further down, because Qt's own
    // process() would print the help and end the program itself.
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption tcp("tcp",
                                 "Listen for TCP connections on [HOST:]PORT (HOST default 127.0.0.1; PORT 0 "
                                 "picks a free port). Default when neither --tcp nor --pty is given: "
                                 "127.0.0.1:50000.",
                                 "[HOST:]PORT");
    const QCommandLineOption pty("pty", "Open a pseudo-terminal and keep a symlink to it at LINKPATH.",
                                 "LINKPATH");
    // The last argument is the parser's default, here and in the options below. It does not reach
    // the result, because each value is read only if isSet says it was given, and a default does
    // not count as given. The effective value is the initial one in DeviceOptions or in a local
    // variable, so a new default has to be entered there and in the help text as well.
    const QCommandLineOption address("address", "Device address, 1-254 (default 1).", "N", "1");
    const QCommandLineOption identification(
        "identification", "Identification string answered to ?IF (default \"6240-RGB SW G01     \").",
        "TEXT");
    const QCommandLineOption version("version", "Firmware version x 100, e.g. 205 for 2.05 (default 205).",
                                     "V", "205");
    const QCommandLineOption build("build", "Firmware build number (default 4021).", "N", "4021");
    const QCommandLineOption deviceType("device-type", "Device type (default 2736).", "N", "2736");
    const QCommandLineOption hardwareVersion("hardware-version", "Hardware version x 100 (default 110).", "N",
                                             "110");
    const QCommandLineOption serialNumber("serial-number", "Serial number (default 12345).", "N", "12345");
    const QCommandLineOption drop("drop", "Fraction of answers not sent, 0-1.", "RATE", "0");
    const QCommandLineOption corrupt("corrupt", "Fraction of answers with one byte changed, 0-1.", "RATE",
                                     "0");
    const QCommandLineOption delayMs("delay-ms", "Hold answers back by MS milliseconds (see --delay-rate).",
                                     "MS", "0");
    const QCommandLineOption delayRate(
        "delay-rate", "Fraction of answers held back by --delay-ms (default 1).", "RATE", "1");
    const QCommandLineOption wrongSequence("wrong-sequence",
                                           "Fraction of answers with a wrong sequence number.", "RATE", "0");
    const QCommandLineOption wrongAddress("wrong-address", "Fraction of answers with a wrong address.",
                                          "RATE", "0");
    const QCommandLineOption wrongAckCrc("wrong-ack-crc",
                                         "Fraction of acknowledgements that echo a wrong CRC.", "RATE", "0");
    const QCommandLineOption errorFor(
        "error-for",
        "Answer requests whose payload starts with PREFIX (e.g. ?VI or PS) with an "
        "error answer instead of carrying them out.",
        "PREFIX");
    const QCommandLineOption dropFor(
        "drop-for", "Leave requests whose payload starts with PREFIX (e.g. ?VR03E9) without an answer.",
        "PREFIX");
    const QCommandLineOption errorCode("error-code", "Error code (hex) of --error-for answers (default 01).",
                                       "HEX", "01");
    const QCommandLineOption answerFor(
        "answer-for",
        "Answer requests whose payload starts with PREFIX with the --answer payload, in a well-formed "
        "frame, instead of carrying them out (--error-for wins when both match).",
        "PREFIX");
    const QCommandLineOption answer("answer", "Payload of the --answer-for answers, sent as it is.",
                                    "PAYLOAD");
    const QCommandLineOption silentAfter("silent-after", "Answer N requests, then stay silent.", "N");
    const QCommandLineOption closeAfter("close-after",
                                        "Close the connection after N requests on it (the pseudo-terminal is "
                                        "unplugged and plugged in again).",
                                        "N");
    const QCommandLineOption unplugAfter("unplug-after-ms", "Unplug the pseudo-terminal MS after start.",
                                         "MS");
    const QCommandLineOption replugAfter("replug-after-ms", "Plug it in again MS after the unplug.", "MS");
    const QCommandLineOption pieceSize("piece-size", "Write every answer in pieces of N bytes.", "N");
    const QCommandLineOption pieceGap("piece-gap-ms", "Pause between two pieces of --piece-size (default 0).",
                                      "MS");
    // Ten bits per byte are the usual start bit, eight data bits and stop bit. At 9600 baud a byte
    // is thus due about every 1.04 ms.
    const QCommandLineOption byteBaud("byte-baud",
                                      "Write every answer one byte at a time, a byte every 10 bits at BAUD "
                                      "(wins over --piece-size).",
                                      "BAUD");
    const QCommandLineOption stray(
        "stray", "Fraction of answers written after 1 to 4 stray bytes (never a '!').", "RATE", "0");
    const QCommandLineOption repeatPrevious(
        "repeat-previous",
        "Fraction of answers written in one write right after the connection's previous frame again, as "
        "a late answer that arrives together with the next one.",
        "RATE", "0");
    // With no value name the parser treats this as a plain switch that takes no argument, and only
    // isSet is asked for it later. The same goes for --ignore-host-speed and --reset-drops-tcp.
    const QCommandLineOption lowerCaseHex("lower-case-hex",
                                          "Lower-case hex digits in answers: address, sequence number, CRC "
                                          "and payloads made only of hex digits.");
    const QCommandLineOption seed("seed", "Seed of the failure modes' random draws (default 1).", "N", "1");
    const QCommandLineOption baud(
        "baud",
        "Emulate a serial line: answers take 10 bits per byte at this initial speed "
        "(switched by CS, back after a reset). Default: no byte timing.",
        "BAUD");
    const QCommandLineOption ignoreHostSpeed(
        "ignore-host-speed",
        "Do not compare the speed the program sets on the pseudo-terminal with the device's line speed; the "
        "device sets its own speed there instead. By default a mismatch garbles the bytes both ways, as on a "
        "real line.");
    const QCommandLineOption resetDropsTcp(
        "reset-drops-tcp",
        "A reset (RS) closes the TCP connection after its acknowledgement, and new connections are closed at "
        "once until the device is back (reset silence and init time).");
    const QCommandLineOption latency("latency-ms", "Add this bridge latency to every answer.", "MS", "0");
    const QCommandLineOption resetSilence("reset-silence-ms", "Silence after RS (default 1500).", "MS",
                                          "1500");
    const QCommandLineOption initMs("init-ms", "Time in the Init state after start and reset (default 300).",
                                    "MS", "300");
    // A factor of real time, so smaller is faster: at 0.01 a reset silence of 1500 ms lasts 15 ms.
    const QCommandLineOption timeScale(
        "time-scale",
        "Real time per device time for the device's own delays: --reset-silence-ms, --init-ms, "
        "--unplug-after-ms, --replug-after-ms, --delay-ms, the --bootloader-...-ms times, the flash save, "
        "--lut-analyze-ms, the lookup table's execution and the --tuning-...-ms phases. "
        "0.01 runs them 100 times "
        "faster. The serial timing (--baud, --latency-ms) is never scaled. Above 0, at most 1000 "
        "(default 1).",
        "FACTOR", "1");
    const QCommandLineOption logFile("log", "Append the request log to FILE.", "FILE");
    const QCommandLineOption bootloaderActivate(
        "bootloader-activate-ms", "From ?BC 1 until the bootloader reports itself active (default 500).",
        "MS", "500");
    const QCommandLineOption bootloaderClear(
        "bootloader-clear-ms",
        "How late the answer to the clear (?BC 2) comes, the update memory cleared (default 3500).", "MS",
        "3500");
    const QCommandLineOption bootloaderVerify(
        "bootloader-verify-ms",
        "From the download's end-of-file record until the image reports itself verified (default 500).", "MS",
        "500");
    const QCommandLineOption bootloaderInstall(
        "bootloader-install-ms",
        "Silence after the boot command (?BC 4) before the new firmware starts; the TCP connection is "
        "dropped and new ones are closed at once until it is back (default 5000).",
        "MS", "5000");
    const QCommandLineOption bootVersion(
        "boot-version", "Firmware version x 100 after a boot (default: one above the running one).", "V");
    const QCommandLineOption bootBuild(
        "boot-build", "Build number after a boot (default: one above the running one).", "N");
    const QCommandLineOption bootloaderError(
        "bootloader-error",
        "Add the flag bits FLAGS (hex with 0x, or decimal) to every bootloader answer given in STEP: "
        "activate, clear, download, verify or boot; e.g. download=0x10. An error at the boot installs "
        "nothing. Repeatable.",
        "STEP=FLAGS");
    const QCommandLineOption lutBusyPages(
        "lut-busy-pages",
        "Answer each lookup-table page (?LT1) N times with 1 (busy) before taking it (default 0).", "N", "0");
    const QCommandLineOption lutBusyAnalyses("lut-busy-analyses",
                                             "Answer each lookup-table analysis request (?LT2) N times with "
                                             "1 (busy) before starting it (default 0).",
                                             "N", "0");
    const QCommandLineOption lutAnalyzeMs("lut-analyze-ms",
                                          "How long the lookup table's status stays 2 (analyzing) after "
                                          "?LT2, before 3 (valid) or 1 (not valid) "
                                          "(default 200).",
                                          "MS", "200");
    const QCommandLineOption recorderDepth(
        "recorder-depth", "Samples the recorder keeps per channel, 1-32768 (default 4096).", "N", "4096");
    const QCommandLineOption recorderStartIndex(
        "recorder-start-index",
        "Index of the recorder's first sample, 0-65535 (default 0); it wraps to 0 after 65535.", "N", "0");
    const QCommandLineOption recorderLag(
        "recorder-lag",
        "Hold back the newest SAMPLES samples of recorder channel INSTANCE (1-6) "
        "from its answers and its position: that channel lags behind the others.",
        "INSTANCE:SAMPLES");
    const QCommandLineOption tuningRamp(
        "tuning-ramp-ms", "How long the auto tuning's status stays 1 (ramping) after a start (default 3000).",
        "MS", "3000");
    const QCommandLineOption tuningPrepare(
        "tuning-prepare-ms", "Then how long it stays 2 (preparing the acquisition) (default 2000).", "MS",
        "2000");
    const QCommandLineOption tuningAcquire(
        "tuning-acquire-ms", "Then how long it stays 3 (acquiring data) before 4 (success) (default 5000).",
        "MS", "5000");
    // Registration has to come before helpText() and parse(). An option declared above but left
    // out of this list would be missing from the help, be reported as unknown when used, and count
    // as not set. The order here is the order in the help.
    parser.addOptions({help,
                       tcp,
                       pty,
                       address,
                       identification,
                       version,
                       build,
                       deviceType,
                       hardwareVersion,
                       serialNumber,
                       drop,
                       corrupt,
                       delayMs,
                       delayRate,
                       wrongSequence,
                       wrongAddress,
                       wrongAckCrc,
                       errorFor,
                       dropFor,
                       errorCode,
                       answerFor,
                       answer,
                       silentAfter,
                       closeAfter,
                       unplugAfter,
                       replugAfter,
                       pieceSize,
                       pieceGap,
                       byteBaud,
                       stray,
                       repeatPrevious,
                       lowerCaseHex,
                       seed,
                       baud,
                       ignoreHostSpeed,
                       resetDropsTcp,
                       latency,
                       resetSilence,
                       initMs,
                       timeScale,
                       logFile,
                       bootloaderActivate,
                       bootloaderClear,
                       bootloaderVerify,
                       bootloaderInstall,
                       bootVersion,
                       bootBuild,
                       bootloaderError,
                       lutBusyPages,
                       lutBusyAnalyses,
                       lutAnalyzeMs,
                       recorderDepth,
                       recorderStartIndex,
                       recorderLag,
                       tuningRamp,
                       tuningPrepare,
                       tuningAcquire});

    DevsimCommandLine result;
    // Taken before parsing so that the early returns carry it too; the caller prints it below the
    // error message.
    result.helpText = parser.helpText();
    // Fails on unknown options and on missing values, before help is looked at. An unknown option
    // next to --help therefore ends in an error, not in the help.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Bare words are refused rather than ignored, so a forgotten option name, as in "devsim
    // 50000", is noticed instead of starting a device with default settings.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return result;
    }
    // Does not return here, so a bad value next to --help may still fill in error. The caller has
    // to test help first for the help to win.
    result.help = parser.isSet(help);

    DeviceOptions& options = result.options;
    // Only records the message; it does not leave the function. Each use must be followed by a
    // return, or a later failure would replace the text.
    const auto fail = [&result](const QString& option, const QString& value) {
        result.error = QStringLiteral("invalid value for --%1: %2").arg(option, value);
    };
    // True means "carry on": either the option is absent and *out keeps its default, or its value
    // was valid and stored. False means that error is already set. If an option is repeated,
    // value() yields the last one. The message uses the last of the option's names, the long one
    // where there are two.
    const auto readInt = [&](const QCommandLineOption& option, int minimum, int maximum, int* out) {
        if (parser.isSet(option) && !toInt(parser.value(option), minimum, maximum, out)) {
            fail(option.names().constLast(), parser.value(option));
            return false;
        }
        return true;
    };
    const auto readRate = [&](const QCommandLineOption& option, double* out) {
        if (parser.isSet(option) && !toRate(parser.value(option), out)) {
            fail(option.names().constLast(), parser.value(option));
            return false;
        }
        return true;
    };

    if (parser.isSet(tcp)) {
        const QString value = parser.value(tcp);
        // Splits at the last colon, so a host that contains colons itself stays whole. For
        // localhost:0 the host is localhost and the port 0; for a bare 50000 the position is -1,
        // the host keeps its preset value and the whole text is the port. A value like :50000 sets
        // an empty host, which the check below refuses.
        const qsizetype colon = value.lastIndexOf(':');
        if (colon >= 0) {
            options.tcpHost = value.left(colon);
        }
        if (!toInt(value.mid(colon + 1), 0, 65535, &options.tcpPort) || options.tcpHost.isEmpty()) {
            fail("tcp", value);
            return result;
        }
    }
    if (parser.isSet(pty)) {
        options.ptyLink = parser.value(pty);
    }
    // The port is filled in only if no transport was chosen. With --pty alone tcpPort keeps its
    // preset value, and the caller reads a negative port as no TCP listener.
    if (!parser.isSet(tcp) && !parser.isSet(pty)) {
        options.tcpPort = kDefaultPort;
    }
    if (parser.isSet(identification)) {
        // Converted to one byte per character, so only Latin-1 text can be given.
        options.identification = parser.value(identification).toLatin1();
    }
    // readInt writes through an int pointer while some option fields are unsigned or narrower.
    // These locals take the parsed values and are copied or cast into the fields once the checks
    // are done.
    int deviceTypeValue = static_cast<int>(options.deviceType);
    // -1 marks "not given" here and for close. It cannot come from the command line, because the
    // accepted ranges start at 0 and 1; 0 is a real choice for --silent-after.
    int silent = -1;
    int close = -1;
    int seedValue = static_cast<int>(options.seed);
    int code = options.failures.errorCode;
    if (parser.isSet(errorCode)) {
        bool ok = false;
        // Read as hex even without a prefix, so 10 means 16, unlike the other integer options. The
        // range check keeps the later cast to 8 bits from cutting anything off.
        code = parser.value(errorCode).toInt(&ok, 16);
        if (!ok || code < 0 || code > 255) {
            fail("error-code", parser.value(errorCode));
            return result;
        }
    }
    FailureModes& failures = options.failures;
    // Starts at 1 so that --delay-ms by itself holds back all the answers.
    double delayFraction = 1;
    // The && chain stops at the first bad value, so its message is not overwritten by a later one.
    // With several bad values the one reported is the first in this order, not the first on the
    // command line. A new numeric option needs its line here besides its declaration and
    // registration, or its value is accepted and ignored.
    const bool ok =
        readInt(address, 1, 254, &options.address) && readInt(version, 0, 65535, &options.version) &&
        readInt(build, 0, 65535, &options.build) && readInt(deviceType, 0, 99999, &deviceTypeValue) &&
        readInt(hardwareVersion, 0, 9999, &options.hardwareVersion) &&
        readInt(serialNumber, 0, 2147483647, &options.serialNumber) && readRate(drop, &failures.dropRate) &&
        readRate(corrupt, &failures.corruptRate) && readInt(delayMs, 0, 600000, &failures.delayMs) &&
        readRate(delayRate, &delayFraction) && readRate(wrongSequence, &failures.wrongSequenceRate) &&
        readRate(wrongAddress, &failures.wrongAddressRate) &&
        readRate(wrongAckCrc, &failures.wrongAckCrcRate) && readInt(silentAfter, 0, 2147483647, &silent) &&
        readInt(closeAfter, 1, 2147483647, &close) &&
        readInt(unplugAfter, 0, 86400000, &options.unplugAfterMs) &&
        readInt(replugAfter, 0, 86400000, &options.replugAfterMs) &&
        readInt(seed, 0, 2147483647, &seedValue) && readInt(baud, 50, 12000000, &options.baud) &&
        readInt(latency, 0, 60000, &options.latencyMs) &&
        readInt(resetSilence, 0, 600000, &options.resetSilenceMs) &&
        readInt(initMs, 0, 600000, &options.initMs) && readInt(pieceSize, 1, 100000, &failures.pieceSize) &&
        readInt(pieceGap, 0, 600000, &failures.pieceGapMs) &&
        readInt(byteBaud, 1, 12000000, &failures.byteBaud) && readRate(stray, &failures.strayRate) &&
        readRate(repeatPrevious, &failures.repeatPreviousRate) &&
        readInt(bootloaderActivate, 0, 600000, &options.bootloader.activateMs) &&
        readInt(bootloaderClear, 0, 600000, &options.bootloader.clearMs) &&
        readInt(bootloaderVerify, 0, 600000, &options.bootloader.verifyMs) &&
        readInt(bootloaderInstall, 0, 600000, &options.bootloader.installMs) &&
        readInt(bootVersion, 0, 65535, &options.bootloader.bootVersion) &&
        readInt(bootBuild, 0, 65535, &options.bootloader.bootBuild) &&
        readInt(lutBusyPages, 0, 1000000, &options.lookupTable.busyPages) &&
        readInt(lutBusyAnalyses, 0, 1000000, &options.lookupTable.busyAnalyses) &&
        readInt(lutAnalyzeMs, 0, 600000, &options.lookupTable.analyzeMs) &&
        readInt(recorderDepth, 1, Recorder::kMaxDepth, &options.recorder.depth) &&
        readInt(recorderStartIndex, 0, 65535, &options.recorder.startIndex) &&
        readInt(tuningRamp, 0, 3600000, &options.autoTuning.rampMs) &&
        readInt(tuningPrepare, 0, 3600000, &options.autoTuning.prepareMs) &&
        readInt(tuningAcquire, 0, 3600000, &options.autoTuning.acquireMs);
    // No message is needed, as readInt or readRate has already set it.
    if (!ok) {
        return result;
    }
    // values() returns each occurrence of the option, whereas value() would give only the last.
    for (const QString& value : parser.values(bootloaderError)) {
        BootloaderStep step{};
        std::uint32_t flags = 0;
        if (!toBootloaderError(value, &step, &flags)) {
            fail("bootloader-error", value);
            return result;
        }
        // Flags for the same step are combined instead of replaced: download=0x10 followed by
        // download=0x01 leaves both bits set, 0x11.
        options.bootloader.errors[step] |= flags;
    }
    if (parser.isSet(recorderLag) && !toRecorderLag(parser.value(recorderLag), &options.recorder)) {
        fail("recorder-lag", parser.value(recorderLag));
        return result;
    }
    options.deviceType = static_cast<std::uint32_t>(deviceTypeValue);
    options.seed = static_cast<std::uint32_t>(seedValue);
    // The fraction counts only when there is a delay to apply. --delay-ms 200 with --delay-rate
    // 0.5 gives 0.5, while a delay of 0 ms forces the rate to 0 whatever --delay-rate says.
    failures.delayRate = failures.delayMs > 0 ? delayFraction : 0;
    failures.silentAfter = silent;
    failures.closeAfter = close;
    failures.errorCode = static_cast<std::uint8_t>(code);
    if (parser.isSet(errorFor)) {
        failures.errorForRequest = parser.value(errorFor).toStdString();
    }
    if (parser.isSet(dropFor)) {
        failures.dropForRequest = parser.value(dropFor).toStdString();
    }
    // Comparing the two isSet results catches either option given without the other. An empty
    // prefix is refused as well, because every payload starts with it and all requests would
    // match. An empty --answer payload is allowed.
    if (parser.isSet(answerFor) != parser.isSet(answer) ||
        (parser.isSet(answerFor) && parser.value(answerFor).isEmpty())) {
        result.error = QStringLiteral("--answer-for PREFIX and --answer PAYLOAD go together");
        return result;
    }
    if (parser.isSet(answerFor)) {
        failures.answerForRequest = parser.value(answerFor).toStdString();
        failures.answerPayload = parser.value(answer).toStdString();
    }
    // Looks at whether the options were given, not at their values, so even --piece-gap-ms 0 is
    // refused without --piece-size.
    if (parser.isSet(pieceGap) && !parser.isSet(pieceSize)) {
        result.error = QStringLiteral("--piece-gap-ms needs --piece-size");
        return result;
    }
    failures.lowerCaseHex = parser.isSet(lowerCaseHex);
    // Inverted on purpose: the comparison of line speeds is on unless the switch turns it off.
    options.checkHostSpeed = !parser.isSet(ignoreHostSpeed);
    options.resetDropsTcp = parser.isSet(resetDropsTcp);
    if (parser.isSet(timeScale)) {
        bool scaleOk = false;
        // Parsed here rather than with toRate, because the scale may exceed 1 and must not be 0;
        // TimeScale::isValid holds the rule. The field is overwritten before the check, which does
        // no harm since a refused value also sets error.
        options.timeScale = parser.value(timeScale).toDouble(&scaleOk);
        if (!scaleOk || !TimeScale::isValid(options.timeScale)) {
            fail("time-scale", parser.value(timeScale));
            return result;
        }
    }
    if (parser.isSet(logFile)) {
        options.logFile = parser.value(logFile);
    }
    // Tests the link path, not the --pty option, so an empty path counts as no pseudo-terminal.
    // This is the last check and falls through to the return; a check added after it would need a
    // return here to keep this message.
    if ((parser.isSet(unplugAfter) || parser.isSet(replugAfter)) && options.ptyLink.isEmpty()) {
        result.error = QStringLiteral("--unplug-after-ms and --replug-after-ms need --pty");
    }
    return result;
}

}  // namespace soltara::sim
