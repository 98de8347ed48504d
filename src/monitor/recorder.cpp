#include "monitor/recorder.h"

#include <bit>
#include <chrono>

#include "common/clock.h"
#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "monitor/realtime_csv_log.h"
#include "monitor/recorder_cache.h"
#include "monitor/recorder_state.h"
#include "monitor/required_entry.h"
#include "presentation/parameter_set.h"

namespace soltara::monitor {
namespace {

constexpr std::uint8_t kCurrentPosition = 0;
constexpr std::uint8_t kReadSamples = 1;
constexpr int kDeviceType90Hz = 3857;
/// A device that keeps saying "more" must not hold the window: one pass reads at most what the ring
/// can take, in full requests; the rest waits for the next pass.
constexpr std::uint32_t kMaxSamplesPerPass = RecorderCache::kMaxRequest;
constexpr int kMaxRequestsPerPass = RecorderCache::kMaxRequest / Recorder::kSamplesPerRequest;

std::string request(int instance, std::uint8_t kind)
{
    return "?RS" + link::uiHex(Recorder::kRecorderParameter) +
           link::ucHex(static_cast<std::uint8_t>(instance)) + link::ucHex(kind);
}

}  // namespace

Recorder::Recorder(const presentation::ParameterSet& parameterSet, link::DeviceLink& deviceLink,
                   Notifier& userNotifier, Clock& wallClock, RecorderCache& recorderCache,
                   RealtimeCsvLog& realtimeLog, RecorderState& recorderState)
    : link(deviceLink),
      notifier(userNotifier),
      clock(wallClock),
      cache(recorderCache),
      log(realtimeLog),
      state(recorderState),
      parameters(parameterSet),
      controlCycle(requiredEntry(parameterSet, "label_PAR_TCTRL_CYCLE1")),
      deviceType(requiredEntry(parameterSet, "label_Mon_PAR_DEVICE_TYPE"))
{}

void Recorder::DSO_Run()
{
    if (!link.gbServiceComOK()) {
        status = FindPosition;
    }
    if (!step()) {
        // Read the position again next time; the points and the time base stay.
        status = FindPosition;
        notifier.DebugMsg(QStringLiteral("Exception in DSO"));
    }
    if (!link.gbServiceComOK()) {
        status = FindPosition;
    }
}

bool Recorder::step()
{
    if (status == Acquire) {
        return acquire();
    }
    if (link.gbServiceComOK()) {
        cacheIsCleared = false;
        const auto position = DSO_GetCurrentReadPtr();
        if (!position) {
            return false;
        }
        for (auto& channel : dSO_QueryData) {
            channel.readPtr = *position;  // nothing older than now is fetched
        }
        status = Acquire;
        return true;
    }
    if (!cacheIsCleared) {
        cache.DSO_ClearCache();
        cacheIsCleared = true;
    }
    log.DSO_CsvWriteConnectionLost(clock.wallTime().toMSecsSinceEpoch());
    return true;
}

bool Recorder::acquire()
{
    for (int instance = 1; instance <= 6; ++instance) {
        if (!DSO_GetData(instance, dSO_QueryData[static_cast<std::size_t>(instance - 1)])) {
            return false;
        }
    }
    std::array<std::uint16_t, sDSO_CachePoint::kChannels> positions{};
    for (std::size_t channel = 0; channel < positions.size(); ++channel) {
        positions[channel] = dSO_QueryData[channel].readPtr;
    }
    cache.setReadPositions(positions);
    const TimeBaseNow now{
        clock.wallTime().toMSecsSinceEpoch(),
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicTime().time_since_epoch())
            .count()};
    const auto timeStep = DSO_GetTimeStep();
    if (!cache.firstDateTimeIsSet && cache.hasPoints()) {
        if (!timeStep) {
            return false;  // tried again in the next step
        }
        cache.DSO_FillFirstDateTime(now, *timeStep);
    }
    if (const auto rate = cache.DSO_AssignDateTimeToCache(now, timeStep.value_or(0.0))) {
        state.setMeasuredRate(*rate);
    }
    cache.DSO_FindNewestFullySetPos();
    state.setPointsInCache(cache.pointsInCache);
    log.DSO_CsvWriteValuesDown();
    return true;
}

std::optional<std::uint16_t> Recorder::DSO_GetCurrentReadPtr()
{
    // A refusal is the device's answer to this request, not a broken link: the step ends and the
    // next one reads the position again.
    const auto answer = link.Control_Query(request(1, kCurrentPosition));
    if (!answer) {
        return std::nullopt;
    }
    const auto position = link::strictHexField(*answer, 0, 4);
    if (!position) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*position);
}

bool Recorder::DSO_GetData(int Inst, sDSO_QueryData& p)
{
    std::uint32_t samples = 0;
    for (int requests = 0;
         link.gbServiceComOK() && requests < kMaxRequestsPerPass && samples < kMaxSamplesPerPass;
         ++requests) {
        const std::string payload =
            request(Inst, kReadSamples) + link::uiHex(p.readPtr) + link::uiHex(kSamplesPerRequest);
        const auto reply = link.Control_Query(payload);
        if (!reply) {
            return false;
        }
        const std::string_view answer = *reply;
        const auto header = link::strictHexField(answer, 0, 4);
        const auto more = link::strictHexField(answer, 4, 2);
        const auto count = link::strictHexField(answer, 6, 4);
        if (!header || !more || !count) {
            return false;
        }
        // The samples end just before the answer's next position: after an overrun the device
        // answers from its oldest sample, not from the one asked for.
        const auto first = static_cast<std::uint16_t>(*header - *count);
        for (std::uint32_t i = 0; i < *count; ++i) {
            const auto bits = link::strictHexField(answer, 10 + 8 * i, 8);
            if (!bits) {
                return false;
            }
            cache.DSO_AddDataPointToCache(Inst, static_cast<std::uint16_t>(first + i),
                                          std::bit_cast<float>(*bits));
        }
        p.readPtr = static_cast<std::uint16_t>(*header);
        samples += *count;
        if (*more != 1 || *count == 0) {
            return true;  // an empty answer ends the channel even when it says "more"
        }
    }
    return true;
}

std::optional<double> Recorder::DSO_GetTimeStep() const
{
    const QString& cycle = parameters.at(controlCycle).shown;
    if (cycle == QLatin1String("10Hz")) {
        return 0.1;
    }
    if (cycle == QLatin1String("1Hz")) {
        return 1.0;
    }
    if (cycle == QLatin1String("80Hz/90Hz")) {
        bool isNumber = false;
        const int type = parameters.at(deviceType).shown.trimmed().toInt(&isNumber);
        if (!isNumber) {
            return std::nullopt;
        }
        return type == kDeviceType90Hz ? 1.0 / 90.0 : 1.0 / 80.0;
    }
    return 0.0;
}

}  // namespace soltara::monitor
