/*
 * Holds the fixed texts of the drop-down lists and looks them up by the value label's name. An
 * item's position in its list is its meaning to the device, so the texts may be reworded but not
 * reordered.
 */
#include "presentation/choice_items.h"

#include <initializer_list>
#include <utility>

namespace soltara::presentation {
namespace {

// The initializer list does not own its strings; this works because `kLists` has static storage
// and the arrays behind its braces live as long as it does.
struct ChoiceList
{
    const char* labelName;
    std::initializer_list<const char*> items;
};

// Positions count from 0: for "label_PAR_TCTRL_CYCLE1", 10Hz is 0, 80Hz/90Hz is 1 and 1Hz is 2. An
// item inserted in the middle would shift the values of those after it.
const ChoiceList kLists[] = {
    {"label_PAR_TEC1_MODE", {"Static Current/Voltage", "Live Current/Voltage", "Temperature Controller"}},
    {"label_PAR_TEC_EN1", {"Static OFF", "Static ON", "Live OFF/ON", "HW Enable"}},
    {"label_PAR_MODELIZATION_MODE1",
     {"Peltier, Full Control", "Peltier, Heat Only - Cool Only", "Resistor, Heat Only"}},
    {"label_PAR_PELT_POLARITY1", {"Cooling", "Heating"}},
    {"label_TempMeasCh1PGAGain", {"1", "2", "4", "8", "16", "32", "64", "128", "1 or 8", "1 or 8 or 32"}},
    {"label_PAR_TOBJ_PGA_BYPASS1", {"Disabled", "Enabled"}},
    {"label_TempMeasCh1_ISource", {}},
    {"label_PAR_TOBJ_IOUT21", {}},
    {"label_PAR_TOBJ_MEAS_TYPE1", {"Resistance", "Voltage"}},
    {"label_PAR_TOBJ_SENS_TYPE1", {"NTC", "Pt100", "Pt1000", "Voltage"}},
    {"label_PAR_ADS_SELFT_AUTOERR1", {"No", "Yes"}},
    {"label_PAR_TOBJ_OBSERVE_MODE1", {"Automatic", "Disabled", "Enabled"}},
    {"label_PAR_TCTRL_CYCLE1", {"10Hz", "80Hz/90Hz", "1Hz"}},
    {"label_PAR_OBJECT_ACT_SOURCE1", {"Internal", "External", "CH2"}},
    {"label_PAR_FLASH_SAVE_OFF", {"Enabled", "Disabled"}},
    {"label_PAR_DEV_TEMPM_MODE", {"Standard", "Extended"}},
    {"label_PAR_LDD_MODE", {"Analog", "Digital"}},
    {"label_PAR_LDD_MODE_2", {"Analog", "Digital"}},
    {"label_PAR_LDD_DIG_EN1", {"Off", "On"}},
    {"label_PAR_LDD_DIG_EN1_2", {"Off", "On"}},
    {"label_PAR_LDD_DIG_EN2", {"Off", "On"}},
    {"label_PAR_LDD_DIG_EN2_2", {"Off", "On"}},
    {"label_PAR_LDD_DIG_EN3", {"Off", "On"}},
    {"label_PAR_LDD_DIG_EN3_2", {"Off", "On"}},
    {"label_PAR_LDD_DIG_PULSE_EN", {"Off", "On"}},
    {"label_PAR_LDD_DIG_PULSE_EN_2", {"Off", "On"}},
    {"label_PAR_HW_TEST_MODE", {"Disabled", "IO Test", "LDD Test"}},
    {"label_PAR_IN_VOLT_RANGE", {"27V", "38V"}},
    {"label_PAR_IGNORE_BRANCH_ID", {"No", "Yes"}},
};

}  // namespace

// The name must match exactly, including case. An unknown name and a list without fixed items both
// give an empty result, so the caller cannot tell them apart.
QStringList choiceItems(const QString& labelName)
{
    QStringList items;
    for (const ChoiceList& list : kLists) {
        if (labelName == QLatin1String(list.labelName)) {
            for (const char* item : list.items) {
                items << QString::fromUtf8(item);
            }
            break;
        }
    }
    return items;
}

}  // namespace soltara::presentation
