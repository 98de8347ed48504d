#include "charts/key_stamp_ticker.h"

#include <array>
#include <cmath>

#include <QDateTime>

namespace soltara::charts {
namespace {

/// More ticks than this on one axis are unreadable and only cost drawing time.
constexpr int kMaxTicks = 200;

}  // namespace

KeyStampTicker::KeyStampTicker(const KeyStamps& stamps, QString format, double keysPerSecond)
    : stamps_(stamps), format_(std::move(format)), keysPerSecond_(keysPerSecond)
{}

double KeyStampTicker::getTickStep(const QCPRange& range)
{
    if (keysPerSecond_ <= 0) {
        return QCPAxisTicker::getTickStep(range);
    }
    static constexpr std::array<double, 21> kSeconds = {0.05, 0.1,  0.2,  0.5,  1,     2,     5,
                                                        10,   15,   30,   60,   120,   300,   600,
                                                        900,  1800, 3600, 7200, 10800, 21600, 43200};
    // The clock step nearest (by ratio) to the wanted spacing of the ticks.
    const double wanted = range.size() / keysPerSecond_ / (mTickCount + 1e-10);
    double seconds = kSeconds.front();
    for (const double candidate : kSeconds) {
        if (std::abs(std::log(candidate / wanted)) < std::abs(std::log(seconds / wanted))) {
            seconds = candidate;
        }
    }
    // A span far beyond the largest step still gets a bounded number of ticks.
    const double span = range.size() / keysPerSecond_;
    while (span / seconds > static_cast<double>(kMaxTicks) && std::isfinite(span)) {
        seconds *= 2;
    }
    withSeconds_ = seconds < 60 && format_ == QLatin1String("hh:mm");
    return seconds * keysPerSecond_;
}

QVector<double> KeyStampTicker::createTickVector(double tickStep, const QCPRange& range)
{
    const auto from = stamps_.timeAt(range.lower);
    const auto to = stamps_.timeAt(range.upper);
    if (keysPerSecond_ <= 0 || !from || !to || tickStep <= 0) {
        return QCPAxisTicker::createTickVector(tickStep, range);
    }
    // A tick wherever the local clock passes a whole step, placed by the points' own stamps.
    const double stepMs = tickStep / keysPerSecond_ * 1000.0;
    const double offsetMs =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*from)).offsetFromUtc() * 1000.0;
    QVector<double> ticks;
    // Bounded by count as well: far from zero a small step no longer moves a double.
    for (double local = std::ceil((*from + offsetMs) / stepMs) * stepMs;
         local - offsetMs <= *to && ticks.size() <= kMaxTicks; local += stepMs) {
        ticks.append(*stamps_.keyAt(local - offsetMs));
    }
    return ticks;
}

QString KeyStampTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const auto time = stamps_.timeAt(tick);
    if (!time) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(std::llround(*time))
        .toString(withSeconds_ ? QStringLiteral("hh:mm:ss") : format_);
}

}  // namespace soltara::charts
