#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

namespace soltara {

/// What the command line asks for. Values that go into controls are kept as given (the link checks
/// addresses and speeds when it uses them); the window puts them into its controls at start-up.
struct Options
{
    QString programPath;             ///< element 0 of the command line
    std::optional<QString> IP;       ///< "/IP": host for textBox_Ethernet_IP, selects "Ethernet"
    std::optional<QString> DevAddr;  ///< "/DevAddr": textBox_DeviceAddressForServiceCom
    std::optional<QString> LoSpeed;  ///< "/LoSpeed", "/Speed": textBox_InitialComSpeed
    std::optional<QString> HiSpeed;  ///< "/HiSpeed", "/Speed": textBox_HiComSpeed

    bool DuViTCP_Enabled = false;
    std::int32_t DuViTCP_Port = 0;
    std::optional<QString> DuViTCP_Bind;  ///< "/DuViTCP_Bind": local address of the remote interface
    bool DuViTCP_NoUSBDelay = false;
    bool QueryDummyBranchId = false;

    std::optional<QString> Port;  ///< "/Port": use exactly this serial port instead of the bridge list
    bool Simulate = false;        ///< "/Simulate": connect to the built-in virtual device

    bool Unattended = false;    ///< "/Unattended": messages go to the debug output and stderr, no boxes
    bool ListControls = false;  ///< "/ListControls": print the controls and exit
    bool Doctor = false;        ///< "/Doctor": print the connection report and exit
    bool ShowHelp = false;      ///< "/?" or "--help"
    bool ShowVersion = false;   ///< "--version"
    std::optional<QString> ScreenshotDir;  ///< "--screenshot DIR": grab every page and exit (developer)
};

/// Scans the arguments (element 0 is the program path) into `options`. Every argument is compared
/// exactly with every option; an option's value is the next argument and is itself scanned as an
/// option when the scan reaches it; the last of repeated options wins. A failure while handling one
/// argument (no value, a bad port) ends only that argument's handling; effects already made stay.
void scanCommandLine(const QStringList& arguments, Options& options);

/// The text "/?" and "--help" print.
QString commandLineHelp();

}  // namespace soltara
