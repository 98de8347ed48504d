/*
 * Stands in for the window in link tests: calls made through LinkWindow or Notifier end up in
 * public fields or counters, which the test reads afterwards. Data for the link goes the other way
 * through linkSettings, which a test may change before or between link calls. Nothing resets
 * itself, so lists and counters grow for the life of the object.
 */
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
        // The latest text is kept apart from the history, so a test can still count a text that a
        // later one has replaced.
        status = text;
        statusHistory << text;
    }
    void setIndicator(Indicator colour) override { indicator = colour; }
    void requestPassInterval(int milliseconds) override { timerInterval = milliseconds; }
    void setPassesRunning(bool enabled) override { timerEnabled = enabled; }
    // Returns the member itself by reference, so a change a test makes to linkSettings is seen at
    // the next read.
    const LinkSettings& settings() const override { return linkSettings; }
    void showFirmwareVersion(const QString& version, const QString& build) override
    {
        versionLabel = version;
        buildLabel = build;
    }
    void ResetGraphicalElementsUponComError() override { ++graphicsResets; }
    void SetAddressFeature() override { ++addressFeatureRuns; }
    void runServiceStartSteps() override { ++serviceStarts; }
    void showDeviceAddress(int address) override { addressLabel = QString::number(address); }
    void showConnection(const QString& text) override { connectionLabel = text; }
    void showEthernetHost(const QString& text) override { hostLabel = text; }
    void showApplicationArguments(const QString& text) override { applicationArguments = text; }
    void ChangeSoftwareTitle() override { ++titleChanges; }

    void showMessage(const QString& caption, const QString& text, MessageIcon) override
    {
        // Stored as "caption: text" in one string; the icon is dropped, so tests cannot check it.
        messages << caption + QStringLiteral(": ") + text;
    }
    void DebugMsg(const QString& text) override { debug << text; }

    // What the link showed.
    QString status;
    QStringList statusHistory;
    // Red is also the starting value, so reading Red does not by itself prove that setIndicator
    // ran.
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

    // The choices the link reads.
    LinkSettings linkSettings{QStringLiteral("57600"),
                              QStringLiteral("1000000"),
                              false,
                              false,
                              QString(),
                              QStringLiteral("USB"),
                              QString()};
};

}  // namespace soltara::link::testing
