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
    std::string dropForRequest;    ///< requests whose payload starts with this get no answer
    std::uint8_t errorCode = 0x01;
    int silentAfter = -1;  ///< answer this many requests, then nothing at all
    int closeAfter = -1;   ///< close the connection after answering this many requests on it

    /// Requests whose payload starts with this (and get no error answer) are answered with
    /// answerPayload in a well-formed frame instead of being carried out. Empty: off.
    std::string answerForRequest;
    std::string answerPayload;  ///< sent as it is; an empty one makes a frame as long as an acknowledgement

    // How answers travel: each goes out in one write unless one of these is set. They apply to
    // every frame the device sends, from the answer's usual time on.
    int pieceSize = 0;              ///< write answers in pieces of this many bytes; 0: whole
    int pieceGapMs = 0;             ///< between two pieces
    int byteBaud = 0;               ///< write answers one byte at a time, 10 bits each at this baud; 0: off
    double strayRate = 0;           ///< answers written after 1 to 4 stray bytes (never a '!')
    double repeatPreviousRate = 0;  ///< answers written in one write after the connection's previous
                                    ///< frame again, as a late answer that arrives with the next one
    bool lowerCaseHex = false;      ///< address, sequence, CRC and all-hex payloads in lower case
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
    bool overrideAnswer = false;
    std::string answerPayload;
    std::string strayBytes;  ///< empty: none
    bool repeatPrevious = false;
    bool lowerCaseHex = false;
    int pieceSize = 0;
    int pieceGapMs = 0;
    int byteBaud = 0;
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
    std::string drawStrayBytes();

    mutable std::mutex mutex_;
    FailureModes modes_;
    std::mt19937 generator_;
    long long requests_ = 0;
    long long requestsOnConnection_ = 0;
};

}  // namespace soltara::sim
