#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/answer_pieces.h"
#include "sim/auto_tuning.h"
#include "sim/bootloader.h"
#include "sim/command_handler.h"
#include "sim/device_options.h"
#include "sim/failure_injector.h"
#include "sim/host_speed_watch.h"
#include "sim/lookup_table_unit.h"
#include "sim/parameter_store.h"
#include "sim/plant_model.h"
#include "sim/pty_port.h"
#include "sim/recorder.h"
#include "sim/request_codec.h"
#include "sim/request_log.h"
#include "sim/tcp_server.h"
#include "sim/time_scale.h"
#include "sim/vexa_table.h"

namespace soltara::sim {

/// The device's running side: one thread with a poll() loop over the TCP server, the
/// pseudo-terminal and a wake-up descriptor. It reads requests, lets the command handler act on
/// them, applies the failures and the link timing, and sends the answers when they are due.
/// Transport changes asked for by other threads run on the device thread through run().
class DeviceEngine
{
public:
    explicit DeviceEngine(DeviceOptions options);
    ~DeviceEngine();
    DeviceEngine(const DeviceEngine&) = delete;
    DeviceEngine& operator=(const DeviceEngine&) = delete;

    bool start(QString* error);
    void stop();
    bool isRunning() const;

    /// Runs `task` on the device thread and waits for it; runs it here when the thread is not running.
    void run(const std::function<void()>& task);
    void unplug();
    bool replug(QString* error);

    DeviceStatus status() const;
    bool isResetting() const;
    QString ptySlavePath() const;
    quint16 tcpPort() const { return boundPort_.load(); }
    std::uint32_t lineSpeed() const { return lineSpeed_.load(); }
    const DeviceOptions& options() const { return options_; }

    // Thread-safe parts the facade hands out.
    ParameterStore& parameterStore() { return store; }
    VexaTable& vexaTable() { return vexa; }
    PlantModel& plantModel() { return plant; }
    FailureInjector& failureInjector() { return injector; }
    RequestLog& requestLog() { return log; }
    Bootloader& bootloader() { return loader; }
    LookupTableUnit& lookupTable() { return table; }
    Recorder& recorder() { return recorder_; }
    AutoTuning& autoTuning() { return tuning; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Channel { Tcp, Pty };
    struct ScheduledAnswer
    {
        Channel channel = Channel::Tcp;
        std::uint64_t generation = 0;
        std::string frame;
        FailureDecision decision;
        QString closeAfter;               ///< why the connection closes once it is out; empty: it stays
        std::uint32_t speed = 0;          ///< the device's line speed when it answered
        std::vector<AnswerPiece> pieces;  ///< made when it starts to go out
        std::size_t next = 0;             ///< the next piece to write
        Clock::time_point start;          ///< when its first piece went out
    };
    struct SentFrame
    {
        std::uint64_t generation = 0;
        std::string frame;
    };

    void loop();
    void runPendingTasks();
    void serviceTimers(Clock::time_point now);
    void acceptOrRefuse();
    void readChannel(Channel channel);
    void feedRequests(Channel channel, std::string_view bytes);
    void handleRequest(Channel channel, const Request& request);
    /// Sends `frame` when it could have reached the program: after the request's and its own wire
    /// time at the line's speed, the bridge latency, any delay asked for and the device time the
    /// command kept it busy.
    void schedule(Channel channel, std::size_t requestBytes, std::string frame,
                  const FailureDecision& decision, std::chrono::milliseconds deviceDelay, QString closeAfter,
                  Clock::time_point now);
    void sendDue(Clock::time_point now);
    /// Writes the next piece of `answer`; false when the connection is gone.
    bool writePiece(ScheduledAnswer& answer, FdChannel& fd, Clock::time_point now);
    void closeConnection(Channel channel, const QString& why);
    void unplugPty();
    bool replugPty(QString* error);
    void finishReset(Clock::time_point now);
    /// The downloaded firmware runs: its version and build replace the old ones.
    void installFirmware();
    DeviceStatus statusAt(Clock::time_point now) const;
    FdChannel* channelFor(Channel channel);
    static int lineOf(Channel channel) { return channel == Channel::Tcp ? 0 : 1; }
    std::uint64_t generationOf(Channel channel) const
    {
        return channel == Channel::Tcp ? tcpGeneration : ptyGeneration;
    }

    const DeviceOptions options_;
    const TimeScale timeScale;
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    Bootloader loader;
    LookupTableUnit table;
    Recorder recorder_;
    AutoTuning tuning;
    CommandHandler handler;
    FailureInjector injector;
    RequestLog log;

    // device thread only
    TcpServer tcp;
    std::unique_ptr<PtyPort> pty;
    RequestParser tcpParser;
    RequestParser ptyParser;
    std::uint64_t tcpGeneration = 0;
    std::uint64_t ptyGeneration = 0;
    std::multimap<Clock::time_point, ScheduledAnswer> scheduled;
    Clock::time_point lineFree[2] = {};
    Clock::time_point piecesUntil[2] = {};  ///< the answer going out in pieces has the line until then
    SentFrame lastSent[2];                  ///< what repeating the previous frame repeats
    HostSpeedWatch hostSpeed;               ///< the program's speed on the pseudo-terminal
    std::optional<Clock::time_point> refuseTcpUntil;  ///< restarting: connections are closed at once
    Clock::time_point lastPlantStep;
    std::optional<Clock::time_point> unplugAt;
    std::optional<Clock::time_point> replugAt;
    std::optional<Clock::time_point> ptyCloseDeadline;

    // shared with other threads
    mutable std::mutex stateMutex;
    Clock::time_point bootTime;
    std::optional<Clock::time_point> resetUntil;
    QString slavePath;
    std::atomic<std::uint32_t> lineSpeed_;
    std::atomic<quint16> boundPort_{0};

    std::thread thread;
    std::thread::id threadId;
    int wakeFd = -1;
    std::atomic<bool> stopRequested{false};
    mutable std::mutex taskMutex;
    bool running = false;
    std::deque<std::packaged_task<void()>> tasks;
};

}  // namespace soltara::sim
