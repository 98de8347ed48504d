/*
 * Builds the auto tuning tab in two equal columns: guidance and raw values on the left, the tuning
 * steps on the right. The steps are three numbered boxes inside one outer box, in the order a user
 * works through them. The code creates and names widgets but connects no signals and computes
 * nothing, so the result readouts start at "N/A". Object names are the handle by which other code
 * can find a widget, so renaming one can break a lookup.
 */
#include <QListWidget>
#include <QProgressBar>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {
namespace {

// Each entry becomes one row of the list, so long sentences are split by hand and the continuation
// is indented by three spaces. The commas matter: without one, the compiler joins two neighbouring
// literals into a single row.
const char* const kGuidance[] = {
    "The auto tuning measures the thermal behaviour of the load and recommends controller settings.",
    "The recommended values are a starting point: test them in your application before you rely on them.",
    "",
    "Precautions:",
    " - Set the Peltier characteristics (Imax, dTmax) on the \"Temperature Control\" tab correctly.",
    " - Limit the output current on the \"Operation\" tab to a value that is safe for the load.",
    " - Start from the default PID values: Kp = 10; Ti = 300; Td = 0.",
    " - Prefer the highest target temperature that the application will use.",
    "",
    "1. Choose the thermal model: \"Fast Model\" for small thermal loads that reach the target",
    "   within seconds, \"Slow Model\" for large loads that take minutes.",
    "2. Set the output enable to \"Static ON\", wait until the temperature has settled, press \"Start\"",
    "   and watch the progress on the \"Chart\" tab.",
    "3. Write the tuning results to the device with \"Write Auto Tuning Results to TEC\".",
};

// Adds a caption and value pair to one grid row and returns the value label. The callers below
// ignore the result, because the group box that carries the grid becomes the label's parent and
// owns it.
QLabel* resultRow(QGridLayout* grid, int row, const QString& caption, const QString& name)
{
    grid->addWidget(new QLabel(caption), row, 0);
    QLabel* value = makeLabel(name, QStringLiteral("N/A"));
    // The visible caption is a separate, unnamed label, so its text is stored on the value as
    // well. Captions repeat, for example "Kp" in both the fast and the slow group, so the object
    // name is what tells two values apart.
    value->setProperty(kCaptionProperty, caption);
    value->setMinimumWidth(70);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

QWidget* buildAutoTuningPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_AutoTuning"), QStringLiteral("Auto Tuning"));
    // Passing the page to the constructor installs the layout, so widgets added to it or to its
    // sub-layouts get the page as their parent.
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* guidance = new QListWidget;
    for (const char* line : kGuidance) {
        guidance->addItem(QString::fromUtf8(line));
    }
    // A disabled list takes no selection or keyboard focus, which suits text that is there to be
    // read.
    guidance->setEnabled(false);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);
    // The stretch gives the guidance the spare height. The raw values box, added at the end of the
    // function, lands beneath it at its natural height.
    left->addWidget(guidance, 1);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);

    auto* tuning = new QGroupBox(QStringLiteral("PID Auto Tuning"));
    auto* tuningLayout = new QVBoxLayout(tuning);
    right->addWidget(tuning);

    auto* presettings = new QGroupBox(QStringLiteral("1. Presettings"));
    auto* presettingsLayout = new QHBoxLayout(presettings);
    presettingsLayout->addWidget(new QLabel(QStringLiteral("Thermal Model Speed")));
    QComboBox* speed = makeComboBox(QStringLiteral("comboBox_AutoTune_ThermalModelSpeed"),
                                    {QStringLiteral("Fast Model"), QStringLiteral("Slow Model")}, false);
    speed->setProperty(kCaptionProperty, QStringLiteral("Thermal Model Speed"));
    presettingsLayout->addWidget(speed, 1);
    tuningLayout->addWidget(presettings);

    auto* status = new QGroupBox(QStringLiteral("2. Status"));
    auto* statusLayout = new QGridLayout(status);
    statusLayout->addWidget(
        makeButton(QStringLiteral("button_AutoTune_Tuning_Start"), QStringLiteral("Start")), 0, 0);
    statusLayout->addWidget(
        makeButton(QStringLiteral("button_AutoTune_Tuning_Stop"), QStringLiteral("Cancel")), 0, 1);
    statusLayout->addWidget(makeLabel(QStringLiteral("label_ATune_Hint"), QString()), 1, 0, 1, 2);
    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("progressBar_AutoTune"));
    progress->setRange(0, 100);
    // A new QProgressBar is in its reset state, below the minimum, and shows no percentage.
    // Setting 0 makes it start at a real value within 0 to 100.
    progress->setValue(0);
    statusLayout->addWidget(progress, 2, 0, 1, 2);
    statusLayout->addWidget(makeLabel(QStringLiteral("label_AutoTune_Status"), QStringLiteral("N/A")), 3, 0,
                            1, 2);
    tuningLayout->addWidget(status);

    auto* results = new QGroupBox(QStringLiteral("3. Tuning Results"));
    auto* resultsLayout = new QGridLayout(results);
    // The button takes row 0 across both columns; the four result groups then fill rows 1 and 2,
    // two in each.
    resultsLayout->addWidget(makeButton(QStringLiteral("button_AutoTune_Copy"),
                                        QStringLiteral("Write Auto Tuning Results to TEC")),
                             0, 0, 1, 2);

    auto* fast = new QGroupBox(QStringLiteral("Fast PID Values"));
    auto* fastGrid = new QGridLayout(fast);
    resultRow(fastGrid, 0, QStringLiteral("Kp"), QStringLiteral("label_AutoTune_Kp"));
    resultRow(fastGrid, 1, QStringLiteral("Ti"), QStringLiteral("label_AutoTune_Ti"));
    resultRow(fastGrid, 2, QStringLiteral("Td"), QStringLiteral("label_AutoTune_Td"));
    resultsLayout->addWidget(fast, 1, 0);

    auto* slow = new QGroupBox(QStringLiteral("Slow PI Values"));
    auto* slowGrid = new QGridLayout(slow);
    resultRow(slowGrid, 0, QStringLiteral("Kp"), QStringLiteral("label_AutoTune_SlowKp"));
    resultRow(slowGrid, 1, QStringLiteral("Ti"), QStringLiteral("label_AutoTune_SlowTi"));
    // Row 2 is the first free one after the two results, as a PI controller has no Td. This box
    // starts unchecked, while the damping and ramp boxes below start checked.
    slowGrid->addWidget(makeCheckBox(QStringLiteral("checkBox_AutoTuning_UseSlowPI_Values"),
                                     QStringLiteral("Use Slow PI Values"), false),
                        2, 0, 1, 2);
    resultsLayout->addWidget(slow, 1, 1);

    auto* damping = new QGroupBox(QStringLiteral("PID D Part Damping PT1 Recommendation"));
    auto* dampingGrid = new QGridLayout(damping);
    resultRow(dampingGrid, 0, QStringLiteral("Recommended Value"),
              QStringLiteral("label_AutoTuning_DPartDampingValue"));
    dampingGrid->addWidget(makeCheckBox(QStringLiteral("checkBox_AutoTuning_DPartDampingValue"),
                                        QStringLiteral("Use the Recommended Value"), true),
                           1, 0, 1, 2);
    resultsLayout->addWidget(damping, 2, 0);

    auto* ramp = new QGroupBox(QStringLiteral("Nominal Temperature Ramping Recommendation"));
    auto* rampGrid = new QGridLayout(ramp);
    resultRow(rampGrid, 0, QStringLiteral("Coarse Temp Ramp"), QStringLiteral("label_AutoTune_RampMaxSpeed"));
    resultRow(rampGrid, 1, QStringLiteral("Proximity Width"), QStringLiteral("label_AutoTune_RampProxWidth"));
    rampGrid->addWidget(makeCheckBox(QStringLiteral("checkBox_AutoTune_UseRamp"),
                                     QStringLiteral("Use the Recommended Value"), true),
                        2, 0, 1, 2);
    resultsLayout->addWidget(ramp, 2, 1);
    tuningLayout->addWidget(results);

    auto* raw = new QGroupBox(QStringLiteral("Raw Values"));
    auto* rawGrid = new QGridLayout(raw);
    resultRow(rawGrid, 0, QStringLiteral("2a"), QStringLiteral("label_AutoTune_2a"));
    resultRow(rawGrid, 1, QStringLiteral("2d"), QStringLiteral("label_AutoTune_2d"));
    resultRow(rawGrid, 2, QStringLiteral("Ku"), QStringLiteral("label_AutoTune_Ku"));
    resultRow(rawGrid, 3, QStringLiteral("Tu"), QStringLiteral("label_AutoTune_Tu"));
    // Disabling the group also disables the labels inside it, so they appear greyed; code can
    // still change their text.
    raw->setEnabled(false);
    left->addWidget(raw);
    right->addStretch(1);
    return page;
}

}  // namespace soltara::pages
