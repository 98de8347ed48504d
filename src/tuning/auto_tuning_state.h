#pragma once

#include <array>

#include <QObject>
#include <QString>
#include <QStringList>

namespace soltara::tuning {

/// What the auto tuning shows and what the user has chosen for it: the progress, the status and hint
/// texts, the results as displayed, the thermal model and the options of the copy. The tuning writes
/// it, the view shows it and fills the choices; every change is announced by `changed`.
class AutoTuningState : public QObject
{
    Q_OBJECT

public:
    /// The results in the order they are read and reported.
    static constexpr int kResults = 12;
    using ResultTexts = std::array<QString, kResults>;

    using QObject::QObject;

    /// Percent, 0 to 100.
    int progress() const { return progress_; }
    void setProgress(int percent);
    const QString& status() const { return status_; }
    void setStatus(const QString& text);
    /// What the output settings lack for a run; empty when nothing.
    const QString& hint() const { return hint_; }
    void setHint(const QString& text);
    /// Each result with its decimals and unit, in reading order.
    const ResultTexts& results() const { return results_; }
    void setResult(int index, const QString& text);

    /// The thermal models by name ("Fast Model", "Slow Model"); the device takes the index.
    const QStringList& thermalModels() const { return thermalModels_; }
    void setThermalModels(const QStringList& names);
    /// The chosen model's index, -1 for none.
    int thermalModel() const { return thermalModel_; }
    void setThermalModel(int index);

    // What the copy of the results takes: read when the copy is carried out.
    bool useSlowPiValues() const { return useSlowPiValues_; }
    void setUseSlowPiValues(bool use);
    bool useRecommendedRamp() const { return useRecommendedRamp_; }
    void setUseRecommendedRamp(bool use);
    bool useRecommendedDamping() const { return useRecommendedDamping_; }
    void setUseRecommendedDamping(bool use);

signals:
    void changed();

private:
    template <class T>
    void assign(T& field, const T& value)
    {
        if (field != value) {
            field = value;
            emit changed();
        }
    }

    int progress_ = 0;
    QString status_;
    QString hint_;
    ResultTexts results_;
    QStringList thermalModels_;
    int thermalModel_ = -1;
    bool useSlowPiValues_ = false;
    bool useRecommendedRamp_ = false;
    bool useRecommendedDamping_ = false;
};

}  // namespace soltara::tuning
