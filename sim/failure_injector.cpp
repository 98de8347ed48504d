/*
 * Decides, request by request, which faults the simulated device adds to its answer. decide()
 * compares seeded random draws and payload prefixes with the modes and returns a FailureDecision;
 * carrying it out is left to the caller. One mutex guards the modes, the generator and two request
 * counters, one of which connectionClosed() sets back to zero.
 */
#include "sim/failure_injector.h"

namespace soltara::sim {

FailureInjector::FailureInjector(std::uint32_t seed, FailureModes modes)
    : modes_(std::move(modes)), generator_(seed)
{}

// Starts the silentAfter count anew, but the generator and the count for the current connection
// carry on.
void FailureInjector::setModes(const FailureModes& modes)
{
    std::lock_guard lock(mutex_);
    modes_ = modes;
    requests_ = 0;
}

FailureModes FailureInjector::modes() const
{
    std::lock_guard lock(mutex_);
    return modes_;
}

void FailureInjector::reseed(std::uint32_t seed)
{
    std::lock_guard lock(mutex_);
    generator_.seed(seed);
    requests_ = 0;
    requestsOnConnection_ = 0;
}

// The result lies in [0, 1), at most 16777215/16777216, so a rate of 0 never fires and a rate of 1
// always does. The caller holds the mutex.
double FailureInjector::draw()
{
    // 24 bits of the generator, so the fraction is the same on every standard library.
    return static_cast<double>(generator_() >> 8) / static_cast<double>(1u << 24);
}

std::string FailureInjector::drawStrayBytes()
{
    // One value of the generator makes all of them, so that every request draws the same number.
    std::minstd_rand bytes(generator_());
    std::string stray(1 + bytes() % 4, '\0');
    for (char& c : stray) {
        do {
            c = static_cast<char>(bytes() & 0xFFu);
        } while (c == '!');  // a start character would begin a frame, not be stray
    }
    return stray;
}

FailureDecision FailureInjector::decide(const std::string& payload)
{
    std::lock_guard lock(mutex_);
    FailureDecision decision;
    ++requests_;
    ++requestsOnConnection_;
    // With silentAfter = 3, requests 1 to 3 go on and the 4th is silent; 0 silences the first.
    // Silent requests return before any draw and leave the generator where it was.
    if (modes_.silentAfter >= 0 && requests_ > modes_.silentAfter) {
        decision.silent = true;
        return decision;
    }
    // draw() stands first so that || cannot skip it when the prefix matches.
    decision.drop = draw() < modes_.dropRate ||
                    (!modes_.dropForRequest.empty() && payload.starts_with(modes_.dropForRequest));
    decision.corrupt = draw() < modes_.corruptRate;
    decision.corruptIndex = static_cast<std::size_t>(generator_() % 1024u);
    decision.delayMs = draw() < modes_.delayRate ? modes_.delayMs : 0;
    decision.wrongSequence = draw() < modes_.wrongSequenceRate;
    decision.wrongAddress = draw() < modes_.wrongAddressRate;
    decision.wrongAckCrc = draw() < modes_.wrongAckCrcRate;
    decision.forceError = !modes_.errorForRequest.empty() && payload.starts_with(modes_.errorForRequest);
    decision.errorCode = modes_.errorCode;
    decision.closeAfterAnswer = modes_.closeAfter > 0 && requestsOnConnection_ >= modes_.closeAfter;
    decision.overrideAnswer =
        !modes_.answerForRequest.empty() && payload.starts_with(modes_.answerForRequest);
    if (decision.overrideAnswer) {
        decision.answerPayload = modes_.answerPayload;
    }
    const bool stray = draw() < modes_.strayRate;
    // Drawn even when stray is false, to keep later draws in step.
    std::string strayBytes = drawStrayBytes();
    if (stray) {
        decision.strayBytes = std::move(strayBytes);
    }
    decision.repeatPrevious = draw() < modes_.repeatPreviousRate;
    decision.lowerCaseHex = modes_.lowerCaseHex;
    decision.pieceSize = modes_.pieceSize;
    decision.pieceGapMs = modes_.pieceGapMs;
    decision.byteBaud = modes_.byteBaud;
    return decision;
}

void FailureInjector::connectionClosed()
{
    std::lock_guard lock(mutex_);
    requestsOnConnection_ = 0;
}

}  // namespace soltara::sim
