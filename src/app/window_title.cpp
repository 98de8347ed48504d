/*
 * Builds the window title by appending to the name and version the connection part that applies,
 * so with neither Ethernet nor an address it ends after the version.
 */
#include "app/window_title.h"

#include "app/version.h"

namespace soltara {

QString composeSoftwareTitle(const QString& ServiceSWName, bool ConETH, int ServiceSWAddress,
                             const QString& hostText, const QString& addressText)
{
    const QString gap(10, QLatin1Char(' '));
    QString title = ServiceSWName + gap + QStringLiteral("V ") + programVersionText();
    if (ConETH) {
        title += gap + QStringLiteral("Ethernet:   ") + hostText;
        // The number only decides whether an address is shown; the digits come from `addressText`.
        if (ServiceSWAddress != 0) {
            title += QStringLiteral("   #") + addressText;
        }
    } else if (ServiceSWAddress != 0) {
        title += gap + QStringLiteral("USB:") + QStringLiteral("   #") + addressText;
    }
    return title;
}

}  // namespace soltara
