#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace soltara::sim {

/// Misbehaviour to inject. Rates are fractions of answers (0 never, 1 always); counts are requests.
struct FailureModes
{
    double dropRate = 0;     ///< answer not sent
    double corruptRate = 0;  ///< one byte of the answer changed
    double delayRate = 0;    ///< answer held back by delayMs
    int delayMs = 0;
    double wrongSequenceRate = 0;  ///< answer carries another sequence number
    double wrongAddressRate = 0;   ///< answer carries another address
    double wrongAckCrcRate = 0;    ///< acknowledgement echoes another CRC
    std::string errorForRequest;   ///< requests whose payload starts with this get an error answer
    std::uint8_t errorCode = 0x01;
    int silentAfter = -1;  ///< answer this many requests, then nothing at all
    int closeAfter = -1;   ///< close the connection after answering this many requests on it
};

/// What to do to one answer.
struct FailureDecision
{
    bool silent = false;
    bool drop = false;
    bool corrupt = false;
    std::size_t corruptIndex = 0;  ///< position among the answer's characters between start and CR
    int delayMs = 0;
    bool wrongSequence = false;
    bool wrongAddress = false;
    bool wrongAckCrc = false;
    bool forceError = false;
    std::uint8_t errorCode = 0;
    bool closeAfterAnswer = false;
};

/// Draws the failures for each request from a seeded generator: the same seed, modes and requests
/// give the same failures. Every request draws the same number of values whichever modes are on,
/// so that turning one mode on does not reshuffle the others. Thread-safe.
class FailureInjector
{
public:
    explicit FailureInjector(std::uint32_t seed, FailureModes modes = {});

    void setModes(const FailureModes& modes);
    FailureModes modes() const;
    /// Restarts the generator and the request counters.
    void reseed(std::uint32_t seed);

    FailureDecision decide(const std::string& payload);
    /// The connection closed: the close-after count starts again on the next one.
    void connectionClosed();

private:
    double draw();

    mutable std::mutex mutex_;
    FailureModes modes_;
    std::mt19937 generator_;
    long long requests_ = 0;
    long long requestsOnConnection_ = 0;
};

}  // namespace soltara::sim
