#pragma once

#include <qcustomplot.h>
#include <QString>

#include "charts/key_stamps.h"

namespace soltara::charts {

/// Labels a time axis whose keys are sequence numbers with the points' time stamps.
class KeyStampTicker : public QCPAxisTicker
{
public:
    /// `format` is a QDateTime format. With `keysPerSecond` above 0 the ticks fall on whole seconds
    /// or minutes of the clock at that key rate, and steps below a minute add the seconds to an
    /// "hh:mm" format.
    KeyStampTicker(const KeyStamps& stamps, QString format, double keysPerSecond = 0);

    /// The points' rate, for charts whose rate is known only with their data.
    void setKeysPerSecond(double keysPerSecond) { keysPerSecond_ = keysPerSecond; }

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    const KeyStamps& stamps_;
    QString format_;
    double keysPerSecond_;
    bool withSeconds_ = false;
};

}  // namespace soltara::charts
