#include "sensors/sensor_defaults.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "common/controls.h"

namespace soltara::sensors {

const std::vector<SensorDefault>& sensorDefaultsFor(AdcVariant variant)
{
    //                          PGA  byp  I   IOUT2  RV     RP     meas sens
    static const std::vector<SensorDefault> a3v = {
        {"PT100", {3, 0, 6, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 3, 0, 3600, 0, 0, 2}},
        {"NTC18K", {8, 0, 1, 0, 18000, 0, 0, 0}}, {"NTC39K", {8, 0, 1, 0, 39000, 0, 0, 0}},
        {"NTC56K", {0, 0, 1, 0, 56000, 0, 0, 0}}, {"NTC1M", {8, 0, 1, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 0, 7, 3, 10, 0, 1, 3}},
    };
    static const std::vector<SensorDefault> a5v = {
        {"PT100", {3, 0, 7, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 4, 0, 3600, 0, 0, 2}},
        {"NTC56K", {9, 0, 1, 0, 56000, 0, 0, 0}}, {"NTC1M", {9, 0, 1, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 0, 7, 3, 10, 0, 1, 3}},
    };
    static const std::vector<SensorDefault> ads1220 = {
        {"PT100", {3, 0, 7, 0, 1500, 0, 0, 1}},   {"PT1000", {1, 0, 5, 0, 3600, 0, 0, 2}},
        {"NTC56K", {9, 0, 2, 0, 56000, 0, 0, 0}}, {"NTC1M", {9, 0, 2, 0, 39000, 39000, 0, 0}},
        {"VIN1", {0, 1, 7, 4, 10, 0, 1, 3}},
    };
    static const std::vector<SensorDefault> none;
    switch (variant) {
        case AdcVariant::ADS1247A3V:
            return a3v;
        case AdcVariant::ADS1247A5V:
            return a5v;
        case AdcVariant::ADS1220:
            return ads1220;
        case AdcVariant::None:
            break;
    }
    return none;
}

SensorDefaults::SensorDefaults(const Controls& windowControls)
    : controls(windowControls),
      groupBox_ExpertTempLoadDefault(controls.get<QGroupBox>("groupBox_ExpertTempLoadDefault")),
      comboBox_ExpertTempLoadDefault(controls.get<QComboBox>("comboBox_ExpertTempLoadDefault")),
      note(controls.get<QLabel>(kNoteName)),
      noteText(note->text())
{}

void SensorDefaults::ExpTempLoadDefault_FillDropdown(AdcVariant variant)
{
    groupBox_ExpertTempLoadDefault->setEnabled(true);
    comboBox_ExpertTempLoadDefault->clear();
    const auto& sensors = sensorDefaultsFor(variant);
    for (std::size_t i = 0; i < sensors.size() && i < kEntries; ++i) {
        comboBox_ExpertTempLoadDefault->addItem(QLatin1String(sensors[i].name));
        ExpTempDefaults[i] = sensors[i].settings;
    }
    // An empty list would otherwise look like a fault of the window.
    note->setText(variant == AdcVariant::None
                      ? QStringLiteral("The connected device type has no default settings.")
                      : noteText);
}

void SensorDefaults::ExpTempLoadDefault_CopySettings()
{
    const int selected = comboBox_ExpertTempLoadDefault->currentIndex();
    if (selected < 0 || selected >= static_cast<int>(kEntries)) {
        return;
    }
    const sExpTempDefaults& entry = ExpTempDefaults[static_cast<std::size_t>(selected)];
    const auto select = [this](const char* list, std::int32_t position) {
        controls.get<QComboBox>(list)->setCurrentIndex(position + 1);  // after the empty first item
    };
    const auto type = [this](const char* box, const QString& text) {
        controls.get<QLineEdit>(box)->setText(text);
    };
    select("comboBox_TempMeasCh1PGAGain", entry.PGAGain);
    select("comboBox_PAR_TOBJ_PGA_BYPASS1", entry.PGABypass);
    select("comboBox_TempMeasCh1_ISource", entry.ISource);
    type("textBox_PAR_VEXA_TOBJ_RV1", QString::number(entry.RV));
    type("textBox_PAR_TO1_ADCADJ_A0", QStringLiteral("0"));
    type("textBox_PAR_TO1_ADCADJ_A1", QStringLiteral("1"));
    type("textBox_PAR_TOBJ_RP1", QString::number(entry.RP));
    select("comboBox_PAR_TOBJ_IOUT21", entry.IOUT2);
    select("comboBox_PAR_TOBJ_MEAS_TYPE1", entry.MeasType);
    select("comboBox_PAR_TOBJ_SENS_TYPE1", entry.SensType);
}

}  // namespace soltara::sensors
