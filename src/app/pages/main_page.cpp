/*
 * Builds the Main tab from a picture, device status, modulation, pulse and per-channel power
 * controls, and the error group. The names of its value labels end in `_2`, which keeps them apart
 * from the labels for the same values on the LDD and Monitor tabs. The second column fills from
 * top to bottom in the order of the `add()` calls, with the channel groups last.
 */
#include "app/app_art.h"
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildMainPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_Main"), QStringLiteral("Main"));
    PageColumns columns(page, 3);
    const Columns widths{190, 80, 90};

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("pictureBox2"));
    // `QLabel` does not scale a pixmap by default, so the drawing size and the fixed size below
    // must stay equal.
    picture->setPixmap(drawModulePicture(QSize(420, 230)));
    picture->setFixedSize(420, 230);
    columns.add(0, picture);

    RowGroup status(QStringLiteral("Status"), Headers::None, widths);
    status.display(QStringLiteral("Serial Number [..]"), QStringLiteral("labelM_PAR_VER_HW_SERNR_2"));
    status.display(QStringLiteral("Firmware Version [..]"), QStringLiteral("label_uc_Version_2"));
    status.display(QStringLiteral("Laser On/Off Status"), QStringLiteral("label_PAR_LDD_EN_STATUS_2"));
    status.display(QStringLiteral("Laser Module Temperature [°C]"),
                   QStringLiteral("label_PAR_OBJ1_TEMPERATURE_2"));
    status.display(QStringLiteral("Controller Temperature [°C]"),
                   QStringLiteral("label_MoniBasePlateTemp_2"));
    status.display(QStringLiteral("Laser Hour Meter [h]"), QStringLiteral("label_PAR_LDD_HMETER_TOTAL_2"));
    columns.add(0, status);

    RowGroup mode(QStringLiteral("Mode"), Headers::None, widths);
    mode.choice(QStringLiteral("Modulation Mode"), QStringLiteral("label_PAR_LDD_MODE_2"));
    columns.add(1, mode);

    RowGroup pulse(QStringLiteral("Pulse"), Headers::None, widths);
    pulse.choice(QStringLiteral("Pulse Enable"), QStringLiteral("label_PAR_LDD_DIG_PULSE_EN_2"));
    pulse.text(QStringLiteral("On Time [ms]"), QStringLiteral("label_PAR_LDD_DIG_ON_TIME_2"));
    pulse.text(QStringLiteral("Off Time [ms]"), QStringLiteral("label_PAR_LDD_DIG_OFF_TIME_2"));
    columns.add(1, pulse);

    const QStringList channels{QStringLiteral("CH1 - B"), QStringLiteral("CH2 - G"),
                               QStringLiteral("CH3 - R")};
    for (int i = 0; i < channels.size(); ++i) {
        // Names count from 1: i = 0 gives `label_PAR_LDD_DIG_EN1_2`, which `choice()` pairs with
        // `comboBox_PAR_LDD_DIG_EN1_2`.
        const QString n = QString::number(i + 1);
        RowGroup channel(channels[i], Headers::None, widths);
        channel.choice(QStringLiteral("Digital Enable ") + n,
                       QStringLiteral("label_PAR_LDD_DIG_EN%1_2").arg(n));
        // The entry made here stays visible and enabled, while its counterpart on the LDD tab is
        // hidden.
        channel.text(QStringLiteral("Power Value %1 [%]").arg(n),
                     QStringLiteral("label_PAR_LDD_DIG_VAL_PERCENT%1_2").arg(n));
        columns.add(1, channel);
    }

    columns.add(2, makeErrorStatusGroup(QStringLiteral("_2"), widths));

    columns.finish();
    return page;
}

}  // namespace soltara::pages
