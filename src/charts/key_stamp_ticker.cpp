#include "charts/key_stamp_ticker.h"

#include <array>

#include <QDateTime>

namespace soltara::charts {

KeyStampTicker::KeyStampTicker(const KeyStamps& stamps, QString format, double keysPerSecond)
    : stamps_(stamps), format_(std::move(format)), keysPerSecond_(keysPerSecond)
{}

double KeyStampTicker::getTickStep(const QCPRange& range)
{
    if (keysPerSecond_ <= 0) {
        return QCPAxisTicker::getTickStep(range);
    }
    static constexpr std::array<double, 17> kSeconds = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    const double wanted = range.size() / keysPerSecond_ / (mTickCount + 1e-10);
    double seconds = kSeconds.back();
    for (const double candidate : kSeconds) {
        if (candidate >= wanted) {
            seconds = candidate;
            break;
        }
    }
    withSeconds_ = seconds < 60 && format_ == QLatin1String("hh:mm");
    return seconds * keysPerSecond_;
}

QString KeyStampTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    const auto stamp = stamps_.stampAt(tick);
    if (!stamp) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(*stamp).toString(withSeconds_ ? QStringLiteral("hh:mm:ss")
                                                                        : format_);
}

}  // namespace soltara::charts
