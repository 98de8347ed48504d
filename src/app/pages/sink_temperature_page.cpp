/*
 * Builds a page with a single group and a single entry row in the left of two columns; finish()
 * comes last, once the group is in place.
 */
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"

namespace soltara::pages {

QWidget* buildSinkTemperaturePage()
{
    QWidget* page =
        makeTabPage(QStringLiteral("tabPage_TemperatureSink"), QStringLiteral("Sink Temperature"));
    PageColumns columns(page, 2);

    RowGroup general(QStringLiteral("CH1 Sink Temperature General"), Headers::ActualNew, {230, 100, 120});
    general.text(QStringLiteral("Fixed Temperature [°C]"), QStringLiteral("label_PAR_TSINK1_FIXED_TEMP"));
    columns.add(0, general);

    columns.finish();
    return page;
}

}  // namespace soltara::pages
