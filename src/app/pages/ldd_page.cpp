/*
 * Builds the LDD tab: one group for each of three channels, side by side, with the general and
 * pulse groups under the first two. `channel()` derives its label names from the channel number
 * and nests offset and gain groups made by `innerGroup()`. `buildLddPage()` hands the groups to
 * `PageColumns`, which stacks them in the order of the `add()` calls, and closes with `finish()`.
 */
#include <functional>

#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {
namespace {

const Columns kWidths{210, 80, 100};

// `rows` runs before this returns, so callers may capture locals by reference. The returned box is
// used after `group` is gone and must outlive it.
QGroupBox* innerGroup(const QString& title, const std::function<void(RowGroup&)>& rows)
{
    // Narrower captions let the nested box fit its parent: 186 + 80 + 100 plus two gaps of 8 and
    // two margins of 8 makes 398, within the 406 that 210 + 80 + 100 and two gaps give the spanned
    // row.
    RowGroup group(title, Headers::None, {186, 80, 100});
    rows(group);
    return group.box();
}

RowGroup channel(const QString& title, int index)
{
    const QString n = QString::number(index);
    RowGroup group(title, Headers::None, kWidths);
    group.choice(QStringLiteral("Digital Enable ") + n, QStringLiteral("label_PAR_LDD_DIG_EN") + n);
    group.text(QStringLiteral("Digital Input %1 [code]").arg(n),
               QStringLiteral("label_PAR_LDD_DIG_VAL_CODE") + n);
    group.text(QStringLiteral("Digital Input %1 [V]").arg(n),
               QStringLiteral("label_PAR_LDD_DIG_VAL_VOLT") + n);
    // The power value is set on "Main"; this entry exists for the name pairing only.
    group.text(QStringLiteral("Power Value %1 [%]").arg(n),
               QStringLiteral("label_PAR_LDD_DIG_VAL_PERCENT") + n);
    // `text()` has just created this entry inside the box under the name that `entryName()`
    // derives, for channel 1 `textBox_PAR_LDD_DIG_VAL_PERCENT1`. The lookup depends on the two
    // names matching, so change them together.
    auto* hidden = group.box()->findChild<QLineEdit*>(QStringLiteral("textBox_PAR_LDD_DIG_VAL_PERCENT") + n);
    hidden->setVisible(false);
    hidden->setEnabled(false);
    group.span(innerGroup(QStringLiteral("Offset"), [&n](RowGroup& offset) {
        offset.text(QStringLiteral("Cal OS %1 [code]").arg(n),
                    QStringLiteral("label_PAR_LDD_CAL_OS_CODE") + n);
        offset.text(QStringLiteral("Cal OS %1 [DAC V]").arg(n),
                    QStringLiteral("label_PAR_LDD_CAL_OS_DACV") + n);
        offset.text(QStringLiteral("Cal OS %1 [amp OS V]").arg(n),
                    QStringLiteral("label_PAR_LDD_CAL_OS_VOS") + n);
    }));
    group.span(innerGroup(QStringLiteral("Gain"), [&n](RowGroup& gain) {
        gain.text(QStringLiteral("Cal Gain %1 [code]").arg(n),
                  QStringLiteral("label_PAR_LDD_CAL_G_CODE") + n);
        gain.text(QStringLiteral("Cal Gain %1 [Ohm]").arg(n), QStringLiteral("label_PAR_LDD_CAL_G_RES") + n);
    }));
    return group;
}

}  // namespace

QWidget* buildLddPage()
{
    QWidget* page = makeTabPage(QStringLiteral("tabPage_LDD"), QStringLiteral("LDD"));
    PageColumns columns(page, 3);

    // Channel n goes to column n - 1.
    RowGroup blue = channel(QStringLiteral("CH1 - B"), 1);
    columns.add(0, blue);
    RowGroup green = channel(QStringLiteral("CH2 - G"), 2);
    columns.add(1, green);
    RowGroup red = channel(QStringLiteral("CH3 - R"), 3);
    columns.add(2, red);

    const Columns wide{210, 80, 100};
    RowGroup general(QStringLiteral("General"), Headers::None, wide);
    general.choice(QStringLiteral("Modulation Mode"), QStringLiteral("label_PAR_LDD_MODE"));
    general.display(QStringLiteral("Total LD Power Supplies Current [A]"), QStringLiteral("label_PAR_LDD_I"));
    general.display(QStringLiteral("Total LD Power Supplies Power [W]"), QStringLiteral("label_PAR_LDD_PWR"));
    general.text(QStringLiteral("LDD Power Supplies Power Limit [W]"),
                 QStringLiteral("label_PAR_LDD_PWR_LIMIT"));
    general.display(QStringLiteral("Laser On/Off Status"), QStringLiteral("label_PAR_LDD_EN_STATUS"));
    general.display(QStringLiteral("Hour Meter [h]"), QStringLiteral("label_PAR_LDD_HMETER_TOTAL"));
    // Lands under the blue channel, because column 0 already holds that group.
    columns.add(0, general);

    RowGroup pulse(QStringLiteral("Pulse"), Headers::None, wide);
    pulse.choice(QStringLiteral("Pulse Enable"), QStringLiteral("label_PAR_LDD_DIG_PULSE_EN"));
    pulse.text(QStringLiteral("On Time [ms]"), QStringLiteral("label_PAR_LDD_DIG_ON_TIME"));
    pulse.text(QStringLiteral("Off Time [ms]"), QStringLiteral("label_PAR_LDD_DIG_OFF_TIME"));
    columns.add(1, pulse);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
