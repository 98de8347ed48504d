/*
 * Runs the emulated device on one thread. loop() sleeps until a descriptor or the next timer is
 * ready; received bytes pass through readChannel(), feedRequests() and handleRequest(), whose
 * answers wait in the time-ordered queue scheduled until sendDue() writes them. Other threads hand
 * work over with run() or read fields that stateMutex guards, such as resetUntil, bootTime and
 * slavePath. A connection has a generation number that changes when it ends, and an answer made
 * for an older generation is discarded. start() opens the ports before the thread runs; stop()
 * joins it before closing them.
 */
#include "sim/device_engine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "link/frame_codec.h"
#include "sim/device_commands.h"
#include "sim/device_parameters.h"
#include "sim/parameter_store.h"
#include "sim/plant_model.h"
#include "sim/pty_port.h"
#include "sim/request_codec.h"
#include "sim/request_log.h"
#include "sim/sim_logging.h"
#include "sim/tcp_server.h"
#include "sim/uart_receiver.h"

namespace soltara::sim {
namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kNominalSpeed = 57600;
constexpr auto kPlantPeriod = milliseconds(20);
constexpr auto kIdlePoll = milliseconds(50);
// A hang-up discards what the program has not read yet: give it this long to read the last answer.
constexpr auto kHangUpGrace = milliseconds(200);
constexpr auto kHangUpCheck = milliseconds(2);
// The pseudo-terminal moves written bytes to the program's side a little later: an empty input
// queue means "read" only after this.
constexpr auto kHangUpSettle = milliseconds(30);

// A baud option of 0 or less switches off the emulated wire time, yet the parameter table still
// needs a speed, so it gets the nominal one.
DeviceIdentity identityFrom(const DeviceOptions& options)
{
    DeviceIdentity identity;
    identity.address = options.address;
    identity.version = options.version;
    identity.build = options.build;
    identity.deviceType = options.deviceType;
    identity.hardwareVersion = options.hardwareVersion;
    identity.serialNumber = options.serialNumber;
    identity.baseBaudRate = options.baud > 0 ? static_cast<std::uint32_t>(options.baud) : kNominalSpeed;
    return identity;
}

}  // namespace

// Members are initialised in the order the class declares them, not in this list's order, so
// options_, timeScale and store have to be declared ahead of the members built from them.
DeviceEngine::DeviceEngine(DeviceOptions options)
    : options_(std::move(options)),
      timeScale(options_.timeScale),
      store(deviceParameterDefinitions(identityFrom(options_))),
      plant(store, timeScale),
      vexa(store),
      loader(options_.bootloader, timeScale),
      table(options_.lookupTable, store, vexa, timeScale),
      recorder_(options_.recorder, store, timeScale),
      tuning(options_.autoTuning, store, vexa, plant, timeScale),
      handler(deviceCommandFamilies(FamilyContext{store, plant, vexa, options_.identification.toStdString(),
                                                  loader, table, recorder_})),
      injector(options_.seed, options_.failures),
      lineSpeed_(identityFrom(options_).baseBaudRate)
{
    if (!options_.ptyLink.isEmpty()) {
        pty = std::make_unique<PtyPort>(options_.ptyLink);
    }
}

DeviceEngine::~DeviceEngine() { stop(); }

FdChannel* DeviceEngine::channelFor(Channel channel)
{
    if (channel == Channel::Tcp) {
        return tcp.client().isOpen() ? &tcp.client() : nullptr;
    }
    return pty && pty->isOpen() ? &pty->master() : nullptr;
}

void DeviceEngine::installFirmware()
{
    const auto current = [this](std::uint32_t id) { return static_cast<int>(store.value(serviceKey(id))); };
    // An option of 0 or more sets the value; otherwise the running one goes up by one, so version
    // 210 becomes 211. Reading the table rather than the start options lets a second update count
    // on from the first.
    const int version = options_.bootloader.bootVersion >= 0 ? options_.bootloader.bootVersion
                                                             : current(pid::kFirmwareVersion) + 1;
    const int build =
        options_.bootloader.bootBuild >= 0 ? options_.bootloader.bootBuild : current(pid::kBuildNumber) + 1;
    store.setValue(serviceKey(pid::kFirmwareVersion), version);
    store.setValue(serviceKey(pid::kBuildNumber), build);
    log.note(QStringLiteral("firmware %1 build %2 installed").arg(version).arg(build));
}

// The first match wins, so the order is the precedence: an installing device reports Resetting
// although the bootloader is still active, and an error hides a running output. stateMutex is
// released before the bootloader is asked, so the bootloader's lock is not taken inside it.
DeviceStatus DeviceEngine::statusAt(Clock::time_point now) const
{
    {
        std::lock_guard lock(stateMutex);
        if (resetUntil) {
            return DeviceStatus::Resetting;
        }
    }
    if (loader.isActive()) {
        return DeviceStatus::Bootloader;
    }
    {
        std::lock_guard lock(stateMutex);
        if (now - bootTime < timeScale.real(milliseconds(options_.initMs))) {
            return DeviceStatus::Init;
        }
    }
    if (store.value(serviceKey(pid::kErrorNumber)) != 0) {
        return DeviceStatus::Error;
    }
    if (plant.outputEnabled() || plant.laserOn()) {
        return DeviceStatus::Run;
    }
    return DeviceStatus::Ready;
}

// Executes the task on the device thread and returns when it is done, which lets the engine's own
// code touch the ports without a lock.
void DeviceEngine::run(const std::function<void()>& task)
{
    std::future<void> done;
    {
        std::lock_guard lock(taskMutex);
        // On the device thread itself waiting would never end, so the task runs in place. With no
        // thread running it also runs here, under taskMutex, so that start() cannot launch the
        // thread halfway through it.
        if (!running || std::this_thread::get_id() == threadId) {
            task();
            return;
        }
        tasks.emplace_back(task);
        done = tasks.back().get_future();
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    done.wait();
}

void DeviceEngine::runPendingTasks()
{
    std::deque<std::packaged_task<void()>> batch;
    {
        std::lock_guard lock(taskMutex);
        batch.swap(tasks);
    }
    for (auto& task : batch) {
        task();
    }
}

void DeviceEngine::loop()
{
    std::vector<pollfd> fds;
    while (!stopRequested.load()) {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = now + kIdlePoll;
        if (!scheduled.empty()) {
            wake = std::min(wake, scheduled.begin()->first);
        }
        {
            std::lock_guard lock(stateMutex);
            if (resetUntil) {
                wake = std::min(wake, *resetUntil);
            }
        }
        if (unplugAt) {
            wake = std::min(wake, *unplugAt);
        }
        if (replugAt) {
            wake = std::min(wake, *replugAt);
        }
        if (const auto tableDue = table.nextDue()) {
            wake = std::min(wake, *tableDue);
        }
        if (ptyCloseDeadline) {
            wake = std::min(wake, now + kHangUpCheck);
        }

        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        int tcpIndex = -1;
        int ptyIndex = -1;
        int listenIndex = -1;
        // One client at a time: while it is connected the listening socket is not polled, and a
        // further caller waits in the system's queue.
        if (tcp.client().isOpen()) {
            tcpIndex = static_cast<int>(fds.size());
            // POLLOUT is asked for only with output pending; a socket with room is writable all
            // the time and would turn the wait into a busy loop.
            fds.push_back({tcp.client().fd(),
                           static_cast<short>(POLLIN | (tcp.client().hasPendingOutput() ? POLLOUT : 0)), 0});
        } else if (tcp.isListening()) {
            listenIndex = static_cast<int>(fds.size());
            fds.push_back({tcp.listenFd(), POLLIN, 0});
        }
        if (pty && pty->isOpen()) {
            ptyIndex = static_cast<int>(fds.size());
            fds.push_back({pty->master().fd(),
                           static_cast<short>(POLLIN | (pty->master().hasPendingOutput() ? POLLOUT : 0)), 0});
        }
        // Microsecond waits: a millisecond poll would stretch every emulated latency by up to 1 ms.
        const auto wait =
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count());
        // A wake time already past gives a wait of 0; 1,500,000,000 ns splits into 1 s and
        // 500,000,000 ns.
        const timespec timeout{static_cast<time_t>(wait / 1'000'000'000),
                               static_cast<long>(wait % 1'000'000'000)};
        ::ppoll(fds.data(), fds.size(), &timeout, nullptr);

        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t readBytes = ::read(wakeFd, &count, sizeof count);
            runPendingTasks();
        }
        if (listenIndex >= 0 && (fds[static_cast<std::size_t>(listenIndex)].revents & POLLIN)) {
            acceptOrRefuse();
        }
        const Clock::time_point afterPoll = Clock::now();
        if (afterPoll - lastPlantStep >= kPlantPeriod) {
            plant.step(std::chrono::duration<double>(afterPoll - lastPlantStep).count());
            lastPlantStep = afterPoll;
        }
        recorder_.tick();
        if (tcpIndex >= 0 && tcp.client().isOpen()) {
            const short events = fds[static_cast<std::size_t>(tcpIndex)].revents;
            if (events & POLLOUT) {
                tcp.client().flush();
            }
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                readChannel(Channel::Tcp);
            }
        }
        if (ptyIndex >= 0 && pty && pty->isOpen()) {
            const short events = fds[static_cast<std::size_t>(ptyIndex)].revents;
            if (events & POLLOUT) {
                pty->master().flush();
            }
            if (events & POLLIN) {
                readChannel(Channel::Pty);
            }
        }
        serviceTimers(Clock::now());
        // Runs last so that a request read in this round can be answered in it when no delay
        // applies, and so that the answers of a connection the timers just ended are discarded.
        sendDue(Clock::now());
    }
    // running turns false and the left-over tasks run under one lock: callers already waiting are
    // released, and a later run() finds no thread and executes its task itself.
    std::lock_guard lock(taskMutex);
    running = false;
    for (auto& task : tasks) {
        task();
    }
    tasks.clear();
}

void DeviceEngine::acceptOrRefuse()
{
    if (refuseTcpUntil && Clock::now() >= *refuseTcpUntil) {
        refuseTcpUntil.reset();
    }
    // Connections are taken and closed at once, so the program sees a drop rather than a
    // connection that hangs in the queue.
    if (refuseTcpUntil) {
        while (tcp.acceptPending()) {
            tcp.closeClient();
            log.note(QStringLiteral("restarting, connection refused"));
        }
        return;
    }
    if (tcp.acceptPending()) {
        // Answers still scheduled for the previous client no longer match and are not sent to this
        // one.
        ++tcpGeneration;
        tcpParser.reset();
        injector.connectionClosed();
        log.note(QStringLiteral("client connected"));
    }
}

void DeviceEngine::serviceTimers(Clock::time_point now)
{
    bool resetEnded = false;
    {
        std::lock_guard lock(stateMutex);
        resetEnded = resetUntil && now >= *resetUntil;
    }
    if (resetEnded) {
        finishReset(now);
    }
    table.tick();
    tuning.tick();
    // After a drop at 0 ms the unread count is looked at from 30 ms on, and the port closes as
    // soon as it is 0, or at 200 ms whatever is left. Plugging it in again right away plays the
    // re-enumeration.
    if (ptyCloseDeadline &&
        (now >= *ptyCloseDeadline ||
         (now >= *ptyCloseDeadline - kHangUpGrace + kHangUpSettle && pty->unreadBytes() == 0))) {
        ptyCloseDeadline.reset();
        unplugPty();
        QString error;
        if (!replugPty(&error)) {
            qCWarning(lcSim) << error;
        }
    }
    if (unplugAt && now >= *unplugAt) {
        unplugAt.reset();
        unplugPty();
        if (options_.replugAfterMs >= 0) {
            replugAt = now + timeScale.real(milliseconds(options_.replugAfterMs));
        }
    }
    if (replugAt && now >= *replugAt) {
        replugAt.reset();
        QString error;
        if (!replugPty(&error)) {
            qCWarning(lcSim) << error;
        }
    }
}

void DeviceEngine::finishReset(Clock::time_point now)
{
    {
        std::lock_guard lock(stateMutex);
        resetUntil.reset();
        bootTime = now;
    }
    if (refuseTcpUntil) {
        // Until here the limit was time_point::max(), so connections were refused for the whole
        // silence, however long it lasted; now the refusal gets its real end.
        refuseTcpUntil = now + timeScale.real(milliseconds(options_.initMs));  // with the Init state
    }
    // A base speed written to the parameter table takes effect here, at the restart, and replaces
    // a speed switched to in the meantime.
    const auto speed = static_cast<std::uint32_t>(store.value(serviceKey(pid::kBaseBaudRate)));
    lineSpeed_ = speed;
    if (pty && !options_.checkHostSpeed) {
        pty->setLineSpeed(speed);
    }
    tcpParser.reset();
    ptyParser.reset();
    // True only after an accepted boot command; an ordinary reset has already left the bootloader,
    // so the version stays.
    if (loader.finishInstall()) {
        installFirmware();
    }
    log.note(QStringLiteral("restarted at %1 baud").arg(speed));
}

void DeviceEngine::readChannel(Channel channel)
{
    FdChannel* fd = channelFor(channel);
    if (!fd) {
        return;
    }
    const bool watchSpeed = channel == Channel::Pty && options_.checkHostSpeed;
    // The program may change its speed while the read runs, so the speed is taken on both sides of
    // it and both samples are passed on.
    const std::uint32_t speedBefore = watchSpeed ? pty->lineSpeed() : 0;
    std::string bytes;
    const FdChannel::ReadResult result = fd->read(bytes);
    if (watchSpeed) {
        hostSpeed.sampled(speedBefore, pty->lineSpeed());
    }
    // The bytes are still read off, or the descriptor would stay readable and wake the loop again
    // and again; they are just not handled.
    if (channel == Channel::Pty && ptyCloseDeadline) {
        return;  // about to hang up
    }
    feedRequests(channel, bytes);
    if (result == FdChannel::ReadResult::Closed && channel == Channel::Tcp) {
        closeConnection(Channel::Tcp, QStringLiteral("client disconnected"));
    }
}

void DeviceEngine::feedRequests(Channel channel, std::string_view bytes)
{
    RequestParser& parser = channel == Channel::Tcp ? tcpParser : ptyParser;
    const bool watchSpeed = channel == Channel::Pty && options_.checkHostSpeed;
    const std::uint64_t generation = generationOf(channel);
    std::vector<Request> requests;
    while (!bytes.empty() && generationOf(channel) == generation) {
        const std::uint32_t speed = lineSpeed_.load();
        if (watchSpeed && !hostSpeed.mayHaveSentAt(speed)) {
            const std::string received = hostSpeed.receive(bytes, speed);
            log.note(QStringLiteral("line speed mismatch: the program sends at %1 baud, the device is at %2")
                         .arg(pty->lineSpeed())
                         .arg(speed));
            parser.feed(received, requests);
            bytes = {};
        } else {
            // Up to the end of a frame: a request may switch the device's speed for what follows.
            const std::size_t end = bytes.find(soltara::link::kFrameEnd);
            // Of two frames read together the first is handled alone; if it changes lineSpeed_,
            // the next turn judges the second at the new speed.
            const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
            parser.feed(bytes.substr(0, length), requests);
            bytes.remove_prefix(length);
        }
        for (const Request& request : requests) {
            if (generationOf(channel) != generation) {
                break;  // a close-after failure ended the connection in the middle of a read
            }
            handleRequest(channel, request);
        }
        requests.clear();
    }
}

// Turns one request into a scheduled answer and its side effects. A bad CRC, a restart or a
// foreign address ends it before the failure injector is asked, so such requests have no part in
// its decisions.
void DeviceEngine::handleRequest(Channel channel, const Request& request)
{
    log.request(request.raw);
    const Clock::time_point now = Clock::now();
    if (!request.crcValid) {
        log.note(QStringLiteral("bad CRC, ignored"));
        return;
    }
    {
        std::lock_guard lock(stateMutex);
        if (resetUntil) {
            log.note(QStringLiteral("restarting, ignored"));
            return;
        }
    }
    const auto own = static_cast<int>(store.value(serviceKey(pid::kDeviceAddress)));
    if (request.address != own && request.address != 0 &&
        request.address != soltara::link::kBroadcastAddress) {
        log.note(QStringLiteral("for address %1, ignored").arg(request.address));
        return;
    }
    const FailureDecision decision = injector.decide(request.payload);
    if (decision.silent) {
        log.note(QStringLiteral("silent"));
        return;
    }
    // The model is brought up to date here because the loop may have last stepped it before a long
    // wait; otherwise the answer would carry old values.
    if (now - lastPlantStep >= kPlantPeriod) {
        plant.step(std::chrono::duration<double>(now - lastPlantStep).count());
        lastPlantStep = now;
    }
    recorder_.tick();  // a position or page answer is up to date

    CommandOutcome outcome;
    // A forced error or an overridden answer bypasses the handler, so the command has no effect on
    // the device.
    if (decision.forceError) {
        outcome.kind = CommandOutcome::Kind::Error;
        outcome.errorCode = decision.errorCode;
    } else if (decision.overrideAnswer) {
        outcome = CommandOutcome::answer(decision.answerPayload);
        log.note(QStringLiteral("answer overridden"));
    } else {
        outcome = handler.handle(request.payload, statusAt(now));
    }

    // A broadcast command is carried out but not answered; a broadcast query is answered like any
    // other.
    const bool broadcast =
        request.address == soltara::link::kBroadcastAddress && !CommandHandler::isQuery(request.payload);
    // A restarting device takes its network stack down with it; one that installs new firmware
    // always does.
    const bool dropTcp = (outcome.reset && options_.resetDropsTcp) || outcome.install;
    QString closeAfter;
    if (decision.closeAfterAnswer) {
        closeAfter = QStringLiteral("closed after the set number of requests");
    }
    // The reason travels with the answer, so the connection on which the restart was requested
    // closes only after the answer's turn has come.
    if (dropTcp && channel == Channel::Tcp) {
        closeAfter = outcome.install ? QStringLiteral("installing, connection dropped")
                                     : QStringLiteral("reset, connection dropped");
    }
    bool answered = false;
    if (outcome.kind == CommandOutcome::Kind::None) {
        log.note(QStringLiteral("not answered"));
    } else if (broadcast) {
        log.note(QStringLiteral("broadcast, not answered"));
    } else {
        const auto address = static_cast<std::uint8_t>(request.address + (decision.wrongAddress ? 1 : 0));
        const auto sequence = static_cast<std::uint16_t>(request.sequence + (decision.wrongSequence ? 1 : 0));
        std::string frame;
        switch (outcome.kind) {
            case CommandOutcome::Kind::Answer:
                frame = buildAnswer(address, sequence, outcome.payload);
                break;
            case CommandOutcome::Kind::Acknowledge:
                frame = buildAcknowledgement(
                    address, sequence,
                    static_cast<std::uint16_t>(request.crc ^ (decision.wrongAckCrc ? 0x5A5A : 0)));
                break;
            case CommandOutcome::Kind::Error:
                frame = buildErrorAnswer(address, sequence, outcome.errorCode);
                break;
            case CommandOutcome::Kind::None:
                break;
        }
        if (decision.lowerCaseHex) {
            frame = lowerCaseHex(frame, outcome.kind == CommandOutcome::Kind::Acknowledge);
        }
        if (decision.corrupt && frame.size() > 2) {
            // The first and last characters stay intact so the answer still arrives as a frame:
            // with 10 characters the index is 1 to 8, and a corruptIndex of 9 hits 2. Flipping the
            // lowest bit changes the character but not the length.
            const std::size_t index = 1 + decision.corruptIndex % (frame.size() - 2);
            frame[index] = static_cast<char>(frame[index] ^ 0x01);
        }
        const std::size_t requestBytes = request.raw.size() + 1;  // and its CR
        schedule(channel, requestBytes, std::move(frame), decision, milliseconds(outcome.answerDelayMs),
                 closeAfter, now);
        answered = true;
    }

    // Comes after schedule(), so the acknowledgement is still timed and sent at the old speed.
    if (outcome.newSpeed) {
        lineSpeed_ = *outcome.newSpeed;
        if (pty && !options_.checkHostSpeed) {
            pty->setLineSpeed(*outcome.newSpeed);
        }
        log.note(QStringLiteral("line speed %1").arg(*outcome.newSpeed));
    }
    if (outcome.reset) {
        loader.leave();
        table.cancel();   // a restarting device runs no table
        tuning.cancel();  // nor a tuning
        std::lock_guard lock(stateMutex);
        // The silence counts from the request. sendDue() does not look at resetUntil, so the
        // answer already scheduled can still leave during it.
        resetUntil = now + timeScale.real(milliseconds(options_.resetSilenceMs));
        log.note(QStringLiteral("reset, silent for %1 ms").arg(options_.resetSilenceMs));
    }
    // Unlike a reset this does not call loader.leave(): the install phase has to last until
    // finishReset() ends it and raises the version.
    if (outcome.install) {
        std::lock_guard lock(stateMutex);
        resetUntil = now + timeScale.real(milliseconds(options_.bootloader.installMs));
        log.note(QStringLiteral("installing, silent for %1 ms").arg(options_.bootloader.installMs));
    }
    if (dropTcp) {
        refuseTcpUntil = Clock::time_point::max();  // until the restart sets when the init time ends
        // The requester's own TCP connection closes after the answer; a client on the other
        // channel is dropped at once, together with the answers still due to it.
        if (channel != Channel::Tcp && tcp.client().isOpen()) {
            closeConnection(Channel::Tcp, outcome.install ? QStringLiteral("installing, connection dropped")
                                                          : QStringLiteral("reset, connection dropped"));
        }
    }
    // With a broadcast or an unanswered command no scheduled answer carries the reason, so the
    // connection is closed here.
    if (!closeAfter.isEmpty() && !answered) {
        closeConnection(channel, closeAfter);
    }
}

void DeviceEngine::schedule(Channel channel, std::size_t requestBytes, std::string frame,
                            const FailureDecision& decision, milliseconds deviceDelay, QString closeAfter,
                            Clock::time_point now)
{
    Clock::time_point due = now;
    if (options_.baud > 0) {
        // 10 bits per byte at the current speed, rounded up so that nothing arrives before its last
        // bit could have. The request reaches the device only after its own wire time; the answers
        // follow one after the other on the way back.
        const long long speed = std::max<std::uint32_t>(1, lineSpeed_.load());
        const auto wireTime = [speed](std::size_t bytes) {
            // At 57600 baud 10 bytes are 100 bits and take 1,736,112 ns; the exact 1,736,111.1 is
            // rounded up.
            const long long bits = static_cast<long long>(bytes) * 10;
            return std::chrono::nanoseconds((bits * 1'000'000'000LL + speed - 1) / speed);
        };
        auto& free = lineFree[lineOf(channel)];
        // Each line remembers when its last answer ends. With 2 ms of request and 3 ms of answer,
        // two requests handled at 0 ms are due at 5 ms and at max(5, 2) + 3 = 8 ms.
        free = std::max(free, now + wireTime(requestBytes)) + wireTime(frame.size());
        due = free;
    }
    // The latency is real time and is not scaled, while the two delays below are device time. None
    // of the three moves lineFree, so a later answer without a delay may become due before one
    // held back.
    due += milliseconds(std::max(0, options_.latencyMs));
    if (decision.delayMs > 0) {
        due += timeScale.real(milliseconds(decision.delayMs));
        log.note(QStringLiteral("answer held back %1 ms").arg(decision.delayMs));
    }
    if (deviceDelay.count() > 0) {
        due += timeScale.real(deviceDelay);
        log.note(QStringLiteral("busy, answer in %1 ms").arg(deviceDelay.count()));
    }
    ScheduledAnswer answer;
    answer.channel = channel;
    answer.generation = generationOf(channel);
    answer.frame = std::move(frame);
    answer.decision = decision;
    answer.closeAfter = std::move(closeAfter);
    answer.speed = lineSpeed_.load();
    scheduled.emplace(due, std::move(answer));
}

void DeviceEngine::sendDue(Clock::time_point now)
{
    while (!scheduled.empty() && scheduled.begin()->first <= now) {
        auto node = scheduled.extract(scheduled.begin());
        ScheduledAnswer& answer = node.mapped();
        FdChannel* fd = channelFor(answer.channel);
        if (!fd || answer.generation != generationOf(answer.channel)) {
            log.note(QStringLiteral("connection gone, answer discarded"));
            continue;
        }
        const int line = lineOf(answer.channel);
        // The answer waits until 1 ns after the last piece of the one in progress, so that it
        // sorts behind that piece. Answers already begun (next above 0) pass.
        if (answer.next == 0 && now < piecesUntil[line]) {
            // Another answer is still going out in pieces: a line carries one frame at a time.
            node.key() = piecesUntil[line] + std::chrono::nanoseconds(1);
            scheduled.insert(std::move(node));
            continue;
        }
        if (answer.next == 0 && answer.decision.drop) {
            log.note(QStringLiteral("dropped answer %1").arg(QString::fromStdString(answer.frame).trimmed()));
        } else {
            if (!writePiece(answer, *fd, now)) {
                closeConnection(answer.channel, QStringLiteral("write failed"));
                continue;
            }
            // The next piece is due relative to the first one's time, so a late piece does not
            // push back the rest; the close waits for the last.
            if (answer.next < answer.pieces.size()) {
                node.key() = answer.start + answer.pieces[answer.next].offset;
                scheduled.insert(std::move(node));
                continue;
            }
        }
        if (!answer.closeAfter.isEmpty()) {
            closeConnection(answer.channel, answer.closeAfter);
        }
    }
}

bool DeviceEngine::writePiece(ScheduledAnswer& answer, FdChannel& fd, Clock::time_point now)
{
    const int line = lineOf(answer.channel);
    if (answer.next == 0) {
        std::string bytes = answer.decision.strayBytes;
        if (!bytes.empty()) {
            log.note(QStringLiteral("%1 stray bytes before the answer").arg(bytes.size()));
        }
        // The generation check keeps a frame sent to an earlier connection from being repeated to
        // a new one.
        if (answer.decision.repeatPrevious && lastSent[line].generation == answer.generation &&
            !lastSent[line].frame.empty()) {
            bytes += lastSent[line].frame;
            log.note(QStringLiteral("previous frame again with the answer"));
        }
        bytes += answer.frame;
        answer.pieces = splitIntoPieces(bytes, answer.decision);
        answer.start = now;
        // Marks the line busy until the last piece is due. splitIntoPieces() has to return at
        // least one piece, for back() here and for the index below.
        piecesUntil[line] = now + answer.pieces.back().offset;
        if (answer.pieces.size() > 1) {
            log.note(QStringLiteral("answer in %1 pieces").arg(answer.pieces.size()));
        }
        log.sent(answer.frame);
        lastSent[line] = {answer.generation, answer.frame};
    }
    std::string bytes = std::move(answer.pieces[answer.next].bytes);
    ++answer.next;
    if (answer.channel == Channel::Pty && options_.checkHostSpeed) {
        // The speed is asked for at each piece because the program may switch in the middle of an
        // answer. What counts on the device's side is the speed at scheduling, so the
        // acknowledgement of a speed change is still judged at the old one.
        const std::uint32_t host = pty->lineSpeed();
        if (host != answer.speed) {
            bytes = uartReceive(bytes, answer.speed, host);
            log.note(QStringLiteral("line speed mismatch: sent at %1 baud, the program reads at %2")
                         .arg(answer.speed)
                         .arg(host));
        }
    }
    return fd.send(bytes);
}

void DeviceEngine::closeConnection(Channel channel, const QString& why)
{
    // A sender that stops in the middle of a frame shows here; the device never sees the rest.
    const RequestParser& parser = channel == Channel::Tcp ? tcpParser : ptyParser;
    if (const std::size_t bytes = parser.unfinished()) {
        log.note(QStringLiteral("unfinished request of %1 bytes dropped").arg(bytes));
    }
    injector.connectionClosed();
    // The pieces still queued will be discarded, so they must not hold back the first answer of
    // the next connection.
    piecesUntil[lineOf(channel)] = {};
    if (channel == Channel::Tcp) {
        tcp.closeClient();
        tcpParser.reset();
        ++tcpGeneration;
        log.note(why);
        return;
    }
    // A serial device that drops its connection is a USB bridge that re-enumerates, once the
    // program has read the last answer. Until then the device takes no more requests from it.
    log.note(why);
    // From here the scheduled answers are void, while the port itself stays open until
    // serviceTimers() unplugs it.
    ++ptyGeneration;
    ptyParser.reset();
    ptyCloseDeadline = Clock::now() + kHangUpGrace;
}

// Does nothing on a port that is missing or already closed, so a failed start(), stop() and the
// timers can call it in any state.
void DeviceEngine::unplugPty()
{
    if (!pty || !pty->isOpen()) {
        return;
    }
    {
        // Unplugged for the API before the program can see the hang-up.
        std::lock_guard lock(stateMutex);
        slavePath.clear();
    }
    pty->close();
    ptyParser.reset();
    ++ptyGeneration;
    piecesUntil[lineOf(Channel::Pty)] = {};
    log.note(QStringLiteral("unplugged"));
}

bool DeviceEngine::replugPty(QString* error)
{
    if (!pty) {
        if (error) {
            *error = QStringLiteral("the device has no pseudo-terminal");
        }
        return false;
    }
    if (pty->isOpen()) {
        return true;
    }
    if (!pty->open(error)) {
        return false;
    }
    if (options_.checkHostSpeed) {
        // The port and the device's side of the line start again at the initial speed.
        lineSpeed_ = static_cast<std::uint32_t>(store.value(serviceKey(pid::kBaseBaudRate)));
        pty->setLineSpeed(lineSpeed_.load());
        hostSpeed.restart(pty->lineSpeed());
    } else {
        pty->setLineSpeed(lineSpeed_.load());
    }
    ptyParser.reset();
    ++ptyGeneration;
    {
        std::lock_guard lock(stateMutex);
        // Published after the port is open and its speed set, so whoever reads the path can use it
        // right away.
        slavePath = pty->slavePath();
    }
    log.note(QStringLiteral("plugged in at %1").arg(pty->slavePath()));
    return true;
}

// Checks the options before it opens anything, then opens TCP and the pseudo-terminal; a later
// step that fails closes the ports opened before it. The thread starts last, so nothing here
// competes with it.
bool DeviceEngine::start(QString* error)
{
    if (isRunning()) {
        return true;
    }
    if (!TimeScale::isValid(timeScale.factor())) {
        if (error) {
            *error = QStringLiteral("time scale %1 is not above 0 and at most %2")
                         .arg(timeScale.factor())
                         .arg(TimeScale::kMaxFactor);
        }
        return false;
    }
    if (!Recorder::isValid(options_.recorder)) {
        if (error) {
            *error = QStringLiteral(
                         "recorder depth %1 is not 1 to %2, its start index not 0 to 65535, or "
                         "its lag not of channel 1 to %3 by 0 or more samples")
                         .arg(options_.recorder.depth)
                         .arg(Recorder::kMaxDepth)
                         .arg(Recorder::kChannels);
        }
        return false;
    }
    if (!AutoTuning::isValid(options_.autoTuning)) {
        if (error) {
            *error = QStringLiteral("an auto tuning phase time is below 0");
        }
        return false;
    }
    if (!options_.logFile.isEmpty() && !log.openFile(options_.logFile, error)) {
        return false;
    }
    // A negative port means no TCP. The range is checked ahead of listen() because the cast to 16
    // bits would turn 65536 into 0.
    if (options_.tcpPort >= 0) {
        if (options_.tcpPort > 65535 ||
            !tcp.listen(options_.tcpHost, static_cast<std::uint16_t>(options_.tcpPort), error)) {
            if (error && options_.tcpPort > 65535) {
                *error = QStringLiteral("port %1 is out of range").arg(options_.tcpPort);
            }
            return false;
        }
        boundPort_ = tcp.port();
    }
    if (pty && !replugPty(error)) {
        tcp.close();
        return false;
    }
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        if (error) {
            *error = QStringLiteral("cannot create the wake-up descriptor");
        }
        tcp.close();
        unplugPty();
        return false;
    }
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard lock(stateMutex);
        bootTime = now;
    }
    lastPlantStep = now;
    recorder_.tick();  // the first sample is one period after the start
    if (options_.unplugAfterMs >= 0) {
        unplugAt = now + timeScale.real(milliseconds(options_.unplugAfterMs));
    }
    stopRequested = false;
    {
        // run() reads threadId under the same lock, so neither the new thread nor a caller can see
        // running set while the id is still missing.
        std::lock_guard lock(taskMutex);
        running = true;
        thread = std::thread([this] { loop(); });
        threadId = thread.get_id();
    }
    return true;
}

void DeviceEngine::stop()
{
    // Must not be called on the device thread, which cannot join itself. The write cuts the wait
    // short; without it the loop would notice the request only when its current wait ends.
    if (thread.joinable()) {
        stopRequested = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        thread.join();
    }
    if (wakeFd >= 0) {
        ::close(wakeFd);
        wakeFd = -1;
    }
    scheduled.clear();
    tcp.close();
    unplugPty();
}

bool DeviceEngine::isRunning() const
{
    std::lock_guard lock(taskMutex);
    return running;
}

void DeviceEngine::unplug()
{
    run([this] { unplugPty(); });
}

bool DeviceEngine::replug(QString* error)
{
    bool ok = false;
    // The captures by reference hold because run() returns only after the task has ended.
    run([&] { ok = replugPty(error); });
    return ok;
}

DeviceStatus DeviceEngine::status() const { return statusAt(Clock::now()); }

bool DeviceEngine::isResetting() const
{
    std::lock_guard lock(stateMutex);
    return resetUntil.has_value();
}

QString DeviceEngine::ptySlavePath() const
{
    std::lock_guard lock(stateMutex);
    return slavePath;
}

}  // namespace soltara::sim
