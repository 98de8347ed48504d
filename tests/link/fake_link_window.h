#pragma once

#include <QString>
#include <QStringList>

#include "common/notifier.h"
#include "link/link_window.h"

namespace soltara::link::testing {

/// Records what the link shows and answers with settable control texts, like the window would.
class FakeLinkWindow : public LinkWindow, public Notifier
{
public:
    void setStatus(const QString& text) override
    {
        status = text;
        statusHistory << text;
    }
    void setIndicator(Indicator colour) override { indicator = colour; }
    void requestPassInterval(int milliseconds) override { timerInterval = milliseconds; }
    void setPassesRunning(bool enabled) override { timerEnabled = enabled; }
    QString initialComSpeedText() const override { return initialSpeed; }
    QString hiComSpeedText() const override { return hiSpeed; }
    bool disableServiceCommunication() const override { return disableServiceCom; }
    bool setAddressModeEnabled() const override { return enableSetAddress; }
    void showFirmwareVersion(const QString& version, const QString& build) override
    {
        versionLabel = version;
        buildLabel = build;
    }
    void ResetGraphicalElementsUponComError() override { ++graphicsResets; }
    void SetAddressFeature() override { ++addressFeatureRuns; }
    void runServiceStartSteps() override { ++serviceStarts; }
    QString deviceAddressText() const override { return addressText; }
    void showDeviceAddress(int address) override { addressLabel = QString::number(address); }
    QString selectedConnectionText() const override { return connection; }
    void showConnection(const QString& text) override { connectionLabel = text; }
    QString ethernetHostText() const override { return host; }
    void showEthernetHost(const QString& text) override { hostLabel = text; }
    void showApplicationArguments(const QString& text) override { applicationArguments = text; }
    void ChangeSoftwareTitle() override { ++titleChanges; }

    void showMessage(const QString& caption, const QString& text, MessageIcon) override
    {
        messages << caption + QStringLiteral(": ") + text;
    }
    void DebugMsg(const QString& text) override { debug << text; }

    // What the link showed.
    QString status;
    QStringList statusHistory;
    Indicator indicator = Indicator::Red;
    int timerInterval = 100;
    bool timerEnabled = false;
    QString versionLabel;
    QString buildLabel;
    int graphicsResets = 0;
    int addressFeatureRuns = 0;
    int serviceStarts = 0;
    QString addressLabel;
    QString connectionLabel;
    QString hostLabel;
    QString applicationArguments;
    int titleChanges = 0;
    QStringList messages;
    QStringList debug;

    // The controls the link reads.
    QString initialSpeed = QStringLiteral("57600");
    QString hiSpeed = QStringLiteral("1000000");
    bool disableServiceCom = false;
    bool enableSetAddress = false;
    QString addressText;
    QString connection = QStringLiteral("USB");
    QString host;
};

}  // namespace soltara::link::testing
