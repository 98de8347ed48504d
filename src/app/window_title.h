#pragma once

#include <QString>

namespace soltara {

/// The window title: the start-up title, the program version and the active communication settings.
/// `hostText` and `addressText` are the texts of label_Ethernet_IP and label_DeviceAddressForServiceCom.
QString composeSoftwareTitle(const QString& ServiceSWName, bool ConETH, int ServiceSWAddress,
                             const QString& hostText, const QString& addressText);

}  // namespace soltara
