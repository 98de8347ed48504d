// A fault soak: the whole program on its own service timer, connected over the pseudo-terminal to
// the virtual device, which drops 1 % of its answers, corrupts a byte in 0.5 % and misnumbers 0.2 %,
// is unplugged and plugged in again every few minutes and reset now and then (by a station's "Reset"
// and by the window's button). Meanwhile a station on the remote interface enters and writes values,
// reads the configuration and the monitored values, and asks for the recorder's data, the
// lookup-table status and the tuning status without pause.
//
// At the end it prints and checks:
// - every write answered OK is on the device, and every other write was answered with an ERROR;
// - every request got a reply of the form its commands give, in time;
// - the link is up again after the last fault;
// - the resident memory is flat: the median of the last 10 % of the run against the median of the
//   10 % after the warm-up (the first 10 %), at most 5 % growth.
// A crash or a sanitizer finding ends the process with a non-zero status on its own.
//
// Usage: bench_soak [--minutes N] [--seed S] [--no-memory-check]
//   --no-memory-check prints the memory figures without judging them (sanitizer builds: their
//   allocator keeps freed memory in quarantine, so the resident size rises for minutes by design).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "app/device_services.h"
#include "app/form1.h"
#include "app/service_cycle.h"
#include "bench_program.h"
#include "common/controls.h"
#include "monitor/monitor_history_module.h"
#include "resident_memory.h"
#include "sim/virtual_device.h"

using namespace soltara;
using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kRecordMode = 52309;
// Longer than any pass takes, a reconnection with its reads of the whole configuration included.
constexpr auto kReplyTimeout = 30s;

/// An entry the station writes: its "Set Parameter" path, the device parameter behind it and the
/// values it takes in turn (float steps that are exact in binary, so the device holds exactly them).
struct WriteTarget
{
    const char* path;
    std::uint32_t id;
    double first;
    double step;
    int steps;
    std::vector<const char*> items;  ///< a choice entry: its items, whose position is the value
};

const std::vector<WriteTarget>& writeTargets()
{
    static const std::vector<WriteTarget> targets = {
        {"Temperature Control.CH1 Nominal Temperature.Target Object Temp", 0x00020013, 20, 0.25, 40, {}},
        {"Operation.CH1 Output Stage.Set Current", 0x00020004, -1, 0.125, 17, {}},
        {"Operation.CH1 Output Stage.Set Voltage", 0x00020006, 0, 0.5, 20, {}},
        {"Expert.Misc.CH1 Output Stage Controller Limit.Error Delay", 0x00020068, 100, 7, 50, {}},
        {"Operation.CH1 Output Stage Enable.Output Enable",
         0x00020002,
         0,
         1,
         4,
         {"Static OFF", "Static ON", "Live OFF/ON", "HW Enable"}},
    };
    return targets;
}

/// What the station saw, per kind of request.
struct Tally
{
    long requests = 0;
    long unanswered = 0;            ///< no whole reply within kReplyTimeout
    long malformed = 0;             ///< a reply not of the form its commands give
    long writesOk = 0;              ///< "Write Config" or a record-mode write answered OK
    long writesFailed = 0;          ///< answered with an ERROR
    long failedWritesOnDevice = 0;  ///< answered with an ERROR, yet the value reached the device
    long okWritesMissing = 0;       ///< answered OK, but the device holds another value
    long valuesChecked = 0;
    long reads = 0;
    long dsoReplies = 0;
    long dsoPoints = 0;
    long stationResets = 0;
    std::vector<std::string> findings;  ///< the first few faults, described

    void note(std::string what)
    {
        if (findings.size() < 20) {
            findings.push_back(std::move(what));
        }
    }
};

QByteArray number(double value) { return QByteArray::number(value, 'g', 10); }

/// The remote station, on a thread of its own with a blocking socket: the program runs on the main
/// thread's event loop meanwhile, as it does for a real station.
class Station
{
public:
    Station(quint16 port, sim::VirtualDevice& device, std::uint32_t seed, const std::atomic<bool>& stop,
            std::chrono::seconds resetEvery)
        : port_(port), device_(device), random_(seed), stop_(stop), resetEvery_(resetEvery)
    {}

    void run()
    {
        socket_ = std::make_unique<QTcpSocket>();
        if (!connectSocket()) {
            tally.note("the station could not connect to the remote interface");
            ++tally.unanswered;
            return;
        }
        auto nextReset = SteadyClock::now() + resetEvery_;
        for (long round = 0; !stop_; ++round) {
            writeValues();
            askStatus();
            askRecorder();
            if (round % 4 == 0) {
                readConfiguration();
            }
            if (round % 3 == 0) {
                writeRecordMode(round % 6 == 0 ? 0 : 1);
            }
            if (SteadyClock::now() >= nextReset) {
                reset();
                nextReset = SteadyClock::now() + resetEvery_;
            }
        }
        writeRecordMode(1);
    }

    Tally tally;

private:
    bool connectSocket()
    {
        socket_->abort();
        socket_->connectToHost(QStringLiteral("127.0.0.1"), port_);
        return socket_->waitForConnected(5000);
    }

    /// One request of `commands`; its reply parts, or nothing when no whole reply came in time.
    std::optional<QList<QByteArray>> ask(const QByteArray& commands)
    {
        ++tally.requests;
        socket_->write(">" + commands + "\r");
        socket_->flush();
        QByteArray reply;
        const auto deadline = SteadyClock::now() + kReplyTimeout;
        while (!reply.endsWith("\r\n") && SteadyClock::now() < deadline) {
            if (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(100)) {
                reply += socket_->readAll();
            } else if (socket_->state() != QAbstractSocket::ConnectedState) {
                break;
            }
        }
        if (!reply.endsWith("\r\n")) {
            ++tally.unanswered;
            tally.note("no reply to \"" + commands.toStdString() + "\" (got \"" + reply.toStdString() +
                       "\")");
            connectSocket();  // a late reply must not be taken for the next request's
            return std::nullopt;
        }
        if (reply == "\r\n") {
            return QList<QByteArray>{};
        }
        if (!reply.startsWith('>')) {
            malformed(commands, reply);
            return std::nullopt;
        }
        return reply.mid(1, reply.size() - 3).split('<');
    }

    void malformed(const QByteArray& commands, const QByteArray& reply)
    {
        ++tally.malformed;
        tally.note("reply \"" + reply.trimmed().toStdString() + "\" to \"" + commands.toStdString() + "\"");
    }

    static bool isLinkState(const QByteArray& part) { return part == "OK" || part == "ERROR COM"; }
    /// A write's reply: the link state, or the device's refusal.
    static bool isWriteReply(const QByteArray& part)
    {
        return isLinkState(part) || part.startsWith("ERROR Exception: ");
    }

    /// Enters one to three values and writes them; then compares the device with the reply.
    void writeValues()
    {
        const auto& targets = writeTargets();
        std::vector<std::size_t> chosen(targets.size());
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            chosen[i] = i;
        }
        std::shuffle(chosen.begin(), chosen.end(), random_);
        chosen.resize(1 + random_() % 3);

        QByteArray request;
        std::vector<double> values;
        for (const std::size_t index : chosen) {
            const WriteTarget& target = targets[index];
            const int position = turns_[index]++ % target.steps;
            const double value = target.first + target.step * position;
            values.push_back(value);
            request += "Set Parameter|" + QByteArray(target.path) + "|" +
                       (target.items.empty() ? number(value) : QByteArray(target.items[position])) + "<";
        }
        request += "Write Config";
        const auto parts = ask(request);
        if (!parts) {
            return;
        }
        if (parts->size() != static_cast<qsizetype>(chosen.size()) + 1 ||
            std::any_of(parts->begin(), parts->end() - 1, [](const QByteArray& p) { return p != "OK"; }) ||
            !isWriteReply(parts->back())) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        const bool ok = parts->back() == "OK";
        ok ? ++tally.writesOk : ++tally.writesFailed;
        bool allOnDevice = true;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const WriteTarget& target = targets[chosen[i]];
            const auto held = device_.parameterValue(target.id, 1);
            const bool onDevice =
                held && std::abs(*held - values[i]) <= 1e-9 * std::max(1.0, std::abs(values[i]));
            allOnDevice = allOnDevice && onDevice;
            ++tally.valuesChecked;
            if (ok && !onDevice) {
                ++tally.okWritesMissing;
                tally.note("\"Write Config\" answered OK, but " + std::string(target.path) + " is " +
                           (held ? std::to_string(*held) : std::string("unreadable")) +
                           " on the device, not " + std::to_string(values[i]));
            }
        }
        if (!ok && allOnDevice) {
            ++tally.failedWritesOnDevice;
        }
    }

    void askStatus()
    {
        const QByteArray request =
            "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature<Is Connected<"
            "Lookup Table|Get Status<Auto Tuning|Get Status";
        const auto parts = ask(request);
        if (!parts) {
            return;
        }
        bool numberOk = false;
        if (parts->size() != 4) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        const QByteArray& temperature = (*parts)[0];
        if (!temperature.isEmpty()) {
            temperature.toDouble(&numberOk);
        }
        const QByteArray& connected = (*parts)[1];
        const bool connectedOk = isLinkState(connected) || connected == "Reset is pending";
        if ((!temperature.isEmpty() && !numberOk) || !connectedOk || (*parts)[2].count('|') != 3 ||
            (*parts)[3].count('|') != 2) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        tally.reads += 1;
    }

    /// The recorder's newest points: six lists of equal length, or nothing while it holds none.
    void askRecorder()
    {
        const QByteArray request = "DSO|GET ALL DATA";
        const auto parts = ask(request);
        if (!parts || parts->isEmpty()) {
            return;
        }
        const QList<QByteArray> fields = parts->front().split('|');
        // The link state, six lists, and the empty field after the last list's "|".
        bool ok = parts->size() == 1 && fields.size() == 8 && isLinkState(fields[0]) && fields[7].isEmpty();
        const qsizetype points = ok ? fields[1].count(';') + 1 : 0;
        for (int channel = 1; ok && channel <= 6; ++channel) {
            ok = fields[channel].count(';') + 1 == points;
        }
        if (!ok || points > 1000) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        ++tally.dsoReplies;
        tally.dsoPoints += points;
    }

    void readConfiguration()
    {
        const QByteArray request = "Read Config<Read VexaComParameter|52309|1";
        const auto parts = ask(request);
        if (!parts) {
            return;
        }
        const bool modeOk = parts->size() == 2 && ((*parts)[1] == "0" || (*parts)[1] == "1" ||
                                                   (*parts)[1].startsWith("ERROR Exception: "));
        if (!modeOk || !isLinkState(parts->front())) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        ++tally.reads;
    }

    void writeRecordMode(int mode)
    {
        const QByteArray request = "DSO|SET RECORD MODE|" + QByteArray::number(mode);
        const auto parts = ask(request);
        if (!parts) {
            return;
        }
        if (parts->size() != 1 || !isWriteReply(parts->front())) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        const auto held = device_.vexaParameterRaw(kRecordMode, 1);
        const bool onDevice = held && *held == static_cast<std::uint32_t>(mode);
        ++tally.valuesChecked;
        if (parts->front() == "OK") {
            ++tally.writesOk;
            if (!onDevice) {
                ++tally.okWritesMissing;
                tally.note("the record mode " + std::to_string(mode) +
                           " was answered OK, but the device holds " +
                           (held ? std::to_string(*held) : std::string("nothing")));
            }
        } else {
            ++tally.writesFailed;
            tally.failedWritesOnDevice += onDevice;
        }
    }

    void reset()
    {
        const QByteArray request = "Reset";
        const auto parts = ask(request);
        if (!parts) {
            return;
        }
        if (parts->size() != 1 || !(isLinkState(parts->front()) || parts->front() == "ERROR busy")) {
            malformed(request, ">" + parts->join('<'));
            return;
        }
        tally.stationResets += parts->front() == "OK";
    }

    quint16 port_;
    sim::VirtualDevice& device_;
    std::mt19937 random_;
    const std::atomic<bool>& stop_;
    std::chrono::seconds resetEvery_;
    std::unique_ptr<QTcpSocket> socket_;
    std::vector<int> turns_ = std::vector<int>(writeTargets().size(), 0);
};

/// Runs the event loop, and with it the program's service timer, until `done` or `limit`.
template <class Done>
bool runUntil(Done done, std::chrono::milliseconds limit)
{
    const auto deadline = SteadyClock::now() + limit;
    while (!done() && SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
}

/// The program's developer log, counted by category instead of printed: while the cable is out,
/// each pass logs its failed attempt to open the port.
std::mutex logMutex;
std::map<std::string, long> logLines;

void countLogLine(QtMsgType, const QMessageLogContext& context, const QString&)
{
    std::lock_guard lock(logMutex);
    ++logLines[context.category ? context.category : "default"];
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Sample
{
    double seconds;
    double mb;
};

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 2;
    std::uint32_t seed = 1;
    bool judgeMemory = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
            minutes = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--no-memory-check") == 0) {
            judgeMemory = false;
        } else {
            std::fprintf(stderr, "usage: bench_soak [--minutes N] [--seed S] [--no-memory-check]\n");
            return 2;
        }
    }
    if (!(minutes > 0)) {
        std::fprintf(stderr, "bench_soak: --minutes needs a positive number\n");
        return 2;
    }
    const auto runTime = std::chrono::milliseconds(static_cast<long long>(minutes * 60000));
    // Every few minutes, and at least twice in a short run.
    const auto unplugEvery = std::min<std::chrono::milliseconds>(3min, runTime / 3);
    const auto resetEvery = std::chrono::duration_cast<std::chrono::seconds>(
        std::min<std::chrono::milliseconds>(100s, runTime / 4));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qInstallMessageHandler(countLogLine);

    sim::DeviceOptions options;
    options.ptyLink = dir.filePath(QStringLiteral("ttySoak"));
    options.seed = seed;
    options.failures.dropRate = 0.01;
    options.failures.corruptRate = 0.005;
    options.failures.wrongSequenceRate = 0.002;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "bench_soak: the virtual device did not start: %s\n", qPrintable(error));
        return 1;
    }

    // The monitor history grows by a row a second until its bound, by design: bounded small here, so
    // that it is full before the warm-up ends and the memory curve shows what is not bounded.
    QSettings(bench::settingsFile(dir.path()), QSettings::IniFormat)
        .setValue(QLatin1String(monitor::MonitorHistoryModule::kMaxRowsKey), 30);
    const auto program = bench::startProgramWith(
        dir.path(), {QStringLiteral("/Port"), options.ptyLink, QStringLiteral("/DuViTCP_Interface"),
                     QStringLiteral("0"), QStringLiteral("/NoUSBDelay")});
    Form1& form = *program;
    auto connected = [&form] { return form.deviceLink().gbServiceComOK(); };
    if (!runUntil([&] { return connected() && form.deviceServices().commandServer().listeningPort() != 0; },
                  60s)) {
        std::fprintf(stderr, "bench_soak: the program did not connect to the virtual device within 60 s\n");
        return 1;
    }
    // The debug text keeps its newest lines up to a bound, by design; a session of faults fills it
    // over half an hour. Filled here, so that the memory curve after the warm-up shows what has no
    // bound. (It held 3.4 MB of the 14 MB heap twelve minutes into an unfilled run.)
    for (int line = 0; line < MessagePolicy::kDebugLines; ++line) {
        form.messagePolicy().DebugMsg(
            QStringLiteral("soak: a line as long as the link's own, to fill the debug text to its bound %1")
                .arg(line));
    }
    QCoreApplication::processEvents();

    // Each pass ends with the remote server: there the link's state of the pass is counted.
    long passes = 0;
    long linkLosses = 0;
    bool wasUp = true;
    double upSeconds = 0;
    double downSeconds = 0;
    auto lastPassEnd = SteadyClock::now();
    auto lostAt = lastPassEnd;
    std::vector<double> outages;  ///< seconds from a pass that found the link lost to one that found it up
    // What the status line said during an outage: each text with the first and last time it was seen
    // and in how many passes. The longest outage's is printed, to tell a slow recovery from a device
    // that stayed away.
    struct Seen
    {
        double first;
        double last;
        long passes;
    };
    std::map<QString, Seen> trail;
    std::map<QString, Seen> longestTrail;
    constexpr std::size_t kTrailTexts = 40;
    const auto* status = form.controls().get<QLabel>("label_status");
    auto& steps = form.serviceCycle().steps;
    const auto serve = steps.find("DuViTCP_Run");
    steps.replace("DuViTCP_Run", [&] {
        serve();
        const auto now = SteadyClock::now();
        const bool up = connected();
        (up ? upSeconds : downSeconds) += std::chrono::duration<double>(now - lastPassEnd).count();
        lastPassEnd = now;
        ++passes;
        if (wasUp && !up) {
            ++linkLosses;
            lostAt = now;
            trail.clear();
        } else if (!wasUp && up) {
            outages.push_back(std::chrono::duration<double>(now - lostAt).count());
            if (outages.back() >= *std::max_element(outages.begin(), outages.end())) {
                longestTrail = trail;
            }
        }
        if (!up) {
            const double at = std::chrono::duration<double>(now - lostAt).count();
            const auto seen = trail.find(status->text());
            if (seen != trail.end()) {
                seen->second.last = at;
                ++seen->second.passes;
            } else if (trail.size() < kTrailTexts) {
                trail.emplace(status->text(), Seen{at, at, 1});
            }
        }
        wasUp = up;
    });

    std::printf(
        "soak: %.1f min over the pseudo-terminal, seed %u; answers dropped 1 %%, corrupted 0.5 %%, "
        "misnumbered 0.2 %%; unplugged every %lld s, reset every %lld s\n",
        minutes, seed, static_cast<long long>(unplugEvery.count() / 1000),
        static_cast<long long>(resetEvery.count()));
    std::fflush(stdout);

    const auto start = SteadyClock::now();
    auto elapsed = [&start] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
    std::vector<Sample> memory{{0, bench::residentMb()}};
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        memory.push_back({elapsed(), bench::residentMb()});
        // The device's request log is the device's memory, not the program's: kept short.
        device.clearRequestLog();
        if (memory.size() % 30 == 0) {  // a sign of life each minute
            std::printf("  %4.0f s: resident %.1f MB (anonymous %.1f MB), link %s\n", memory.back().seconds,
                        memory.back().mb, bench::anonymousMb(), connected() ? "up" : "down");
            std::fflush(stdout);
        }
    });
    sampler.start(2000);

    std::atomic<bool> stop = false;
    Station station(form.deviceServices().commandServer().listeningPort(), device, seed, stop, resetEvery);
    std::thread stationThread([&station] { station.run(); });

    // The cable: pulled out at any moment, also in the middle of a transaction, and plugged in again.
    std::atomic<int> unplugs = 0;
    std::atomic<int> replugFailures = 0;
    std::thread cable([&] {
        auto sleepUntil = [&stop](SteadyClock::time_point when) {
            while (!stop && SteadyClock::now() < when) {
                std::this_thread::sleep_for(50ms);
            }
            return !stop;
        };
        for (auto next = start + unplugEvery; sleepUntil(next); next += unplugEvery) {
            device.unplug();
            ++unplugs;
            sleepUntil(SteadyClock::now() + 3s);
            if (!device.replug()) {
                ++replugFailures;
            }
        }
        if (!device.isPlugged() && !device.replug()) {
            ++replugFailures;
        }
    });

    // The window's "Reset" button, half-way between two of the station's resets.
    int buttonResets = 0;
    QTimer resetButton;
    QObject::connect(&resetButton, &QTimer::timeout, [&] {
        auto* button = form.controls().get<QPushButton>("button_Reset");
        if (button->isEnabled()) {
            button->click();
            ++buttonResets;
        }
    });
    QTimer::singleShot(resetEvery / 2, &resetButton,
                       [&resetButton, resetEvery] { resetButton.start(resetEvery); });

    runUntil([] { return false; }, runTime);
    stop = true;
    resetButton.stop();
    sampler.stop();
    const double seconds = elapsed();
    memory.push_back({seconds, bench::residentMb()});
    // The station may wait for a reply: the program serves it until it is through.
    std::atomic<bool> stationDone = false;
    std::thread joiner([&] {
        stationThread.join();
        cable.join();
        stationDone = true;
    });
    runUntil([&] { return stationDone.load(); }, 2 * kReplyTimeout);
    if (!stationDone) {
        std::fprintf(stderr, "bench_soak: the station did not finish\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    joiner.join();
    const bool recovered = runUntil(connected, 60s);

    const Tally& t = station.tally;
    std::printf("\nrequests: %ld in %.0f s (%.1f/s); unanswered %ld, malformed replies %ld\n", t.requests,
                seconds, static_cast<double>(t.requests) / seconds, t.unanswered, t.malformed);
    std::printf(
        "writes: %ld answered OK, %ld answered ERROR (%ld of them reached the device anyway); %ld values "
        "compared with the device, %ld answered OK but missing\n",
        t.writesOk, t.writesFailed, t.failedWritesOnDevice, t.valuesChecked, t.okWritesMissing);
    std::printf("reads: %ld status and configuration replies, %ld recorder replies with %ld points\n",
                t.reads, t.dsoReplies, t.dsoPoints);
    std::printf(
        "faults: %d unplugs (%d replugs failed), %ld station resets, %d button resets; link up at the "
        "end: %s\n",
        unplugs.load(), replugFailures.load(), t.stationResets, buttonResets, recovered ? "yes" : "no");
    {
        std::lock_guard lock(logMutex);
        std::printf("developer log lines:");
        for (const auto& [category, lines] : logLines) {
            std::printf(" %s %ld", category.c_str(), lines);
        }
        std::printf("\n");
    }
    std::printf("link: up %.0f %% of the time, %ld passes; lost %ld times (%d unplugs and %ld resets made)\n",
                100.0 * upSeconds / std::max(upSeconds + downSeconds, 1e-9), passes, linkLosses,
                unplugs.load(), t.stationResets + buttonResets);
    if (!outages.empty()) {
        std::printf("link outages: median %.1f s, longest %.1f s\n", median(outages),
                    *std::max_element(outages.begin(), outages.end()));
        std::printf("the status line during the longest outage (first and last seen, passes):\n");
        std::vector<std::pair<QString, Seen>> texts(longestTrail.begin(), longestTrail.end());
        std::sort(texts.begin(), texts.end(),
                  [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
        for (const auto& [text, seen] : texts) {
            std::printf("  %6.1f - %6.1f s  %5ld  %s\n", seen.first, seen.last, seen.passes,
                        qPrintable(text));
        }
    }
    for (const auto& finding : t.findings) {
        std::printf("  finding: %s\n", finding.c_str());
    }

    // The memory curve: a sample every 2 s, summarised at every tenth of the run.
    std::printf("resident memory (MB) at each tenth of the run:");
    for (int tenth = 0; tenth <= 10; ++tenth) {
        const double at = seconds * tenth / 10;
        const auto nearest =
            std::min_element(memory.begin(), memory.end(), [at](const Sample& a, const Sample& b) {
                return std::abs(a.seconds - at) < std::abs(b.seconds - at);
            });
        std::printf(" %.1f", nearest->mb);
    }
    std::printf("\n");
    std::vector<double> early;
    std::vector<double> late;
    double peak = 0;
    for (const Sample& s : memory) {
        peak = std::max(peak, s.mb);
        if (s.seconds >= 0.1 * seconds && s.seconds < 0.2 * seconds) {
            early.push_back(s.mb);
        } else if (s.seconds >= 0.9 * seconds) {
            late.push_back(s.mb);
        }
    }
    const double earlyMb = median(early);
    const double lateMb = median(late);
    const double growth = earlyMb > 0 && lateMb > 0 ? 100.0 * (lateMb - earlyMb) / earlyMb : NAN;
    const bool memoryFlat = std::isfinite(growth) && growth <= 5.0;
    std::printf(
        "resident memory: after the warm-up (10-20 %%) median %.1f MB, last 10 %% median %.1f MB, "
        "growth %+.1f %% (limit +5 %%), peak %.1f MB, %zu samples%s\n",
        earlyMb, lateMb, growth, peak, memory.size(), judgeMemory ? "" : " (not judged)");

    struct Check
    {
        const char* what;
        bool passed;
        bool judged = true;
    } checks[] = {
        {"every write answered OK is on the device", t.okWritesMissing == 0 && t.writesOk > 0},
        {"every other write was answered with an ERROR, every reply has its commands' form",
         t.malformed == 0},
        {"every request was answered in time", t.unanswered == 0},
        {"the link is up again after the last fault", recovered},
        {"the cable was plugged in again each time", replugFailures == 0},
        {"resident memory flat", !judgeMemory || memoryFlat, judgeMemory},
    };
    bool passed = true;
    std::printf("\n");
    for (const Check& check : checks) {
        std::printf("%s  %s\n", !check.judged ? "----" : check.passed ? "PASS" : "FAIL", check.what);
        passed = passed && check.passed;
    }
    std::fflush(stdout);
    return passed ? 0 : 1;
}
