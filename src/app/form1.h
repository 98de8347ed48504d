#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QSettings>

#include "app/options.h"
#include "app/pass_phrases.h"
#include "app/timer_resolution.h"
#include "common/clock.h"
#include "common/controls.h"
#include "common/pending_actions.h"
#include "feature/file_dialogs.h"
#include "feature/steps.h"
#include "feature/user_dialogs.h"
#include "link/device_link.h"
#include "link/usb_link.h"

namespace soltara {

class AccessLevels;
class ConnectionDoctorWindow;
class DeviceServices;
class MessagePolicy;
class ServiceCycle;
class StateDisplay;

/// Where the window keeps what outlives it, and the system it runs on. Tests replace the parts
/// that reach outside: the settings file, time, the timer resolution and the serial ports.
struct Form1Settings
{
    /// The user's settings file: the pass phrases and the features' settings.
    QString settingsFile = PassPhrases::defaultSettingsFile();
    int passPhraseIterations = PassPhrases::kDefaultIterations;
    TimerResolution::Platform timerPlatform = TimerResolution::systemPlatform();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    /// Replaces the search for USB bridges; null searches the system's serial ports.
    std::unique_ptr<link::SerialPortList> serialPorts;
    /// The transactions' wait classes (tests shrink the long ones).
    link::WaitClassTable waitClasses;
    /// Answers the features' file dialogs, built on the user's settings; null shows the real dialogs.
    std::function<std::unique_ptr<FileChooser>(QSettings& settings)> fileChooser;
};

/// The main window. It builds the pages, owns the program-wide state objects and wires the parts
/// that work on them: the service cycle, the access levels, the title and state display, and the
/// message policy through which every subsystem talks to the user.
class Form1 : public QMainWindow, public UserDialogs
{
    Q_OBJECT

public:
    /// The content area; the window is this size, or smaller and scrolling on a smaller screen.
    static constexpr int kContentWidth = 1350;
    static constexpr int kContentHeight = 690;
    /// Room left on the screen for the window manager's frame and title bar.
    static constexpr QSize kFrameAllowance{8, 34};

    explicit Form1(Form1Settings settings = {}, QWidget* parent = nullptr);
    ~Form1() override;

    /// Start-up: firmware proposal, command line, communication settings, timer resolution, service
    /// timer, basic access level, chart time window, limit cache. `arguments` is the process command line.
    void Form1_Load(const QStringList& arguments);
    /// Closing: stops the service cycle, releases the timer resolution, flushes and closes the logs,
    /// and releases the device's port or socket and the remote interface's sockets. Never cancels
    /// the closing; running it twice does no harm.
    void Form1_FormClosing();

    void ChangeServiceCommunication();
    void ChangeSoftwareTitle();
    /// "Connection Doctor": the report on the connection in use, in a window beside this one.
    void showConnectionDoctor();
    /// The doctor's window once it was asked for, else null.
    ConnectionDoctorWindow* connectionDoctor() const { return connectionDoctor_; }

    void showMessage(const QString& caption, const QString& text, MessageIcon icon) override;
    void DebugMsg(const QString& text) override;

    const Controls& controls() const { return controls_; }
    PendingActions& pendingActions() { return actions_; }
    link::DeviceLink& deviceLink();
    DeviceServices& deviceServices() { return *deviceServices_; }
    Options& options() { return options_; }
    ServiceCycle& serviceCycle() { return *serviceCycle_; }
    /// Every named step of the program (the service cycle holds them).
    feature::Steps& steps();
    AccessLevels& accessLevels() { return *accessLevels_; }
    StateDisplay& stateDisplay() { return *stateDisplay_; }
    MessagePolicy& messagePolicy() { return *messagePolicy_; }
    TimerResolution& timerResolution() { return timerResolution_; }

    /// The title as the layout set it; the title composition appends to it.
    QString ServiceSWName;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// The file dialogs, asked from a button. One asked inside a service pass is refused (as if
    /// cancelled, with a debug line): it would hold the cycle until answered.
    std::optional<QString> askForFile(const QString& dialogName, const QString& fallbackFolder,
                                      const QString& proposedName) override;

private:
    QWidget* buildContent();
    void fitToScreen();
    void applyCommandLine();
    void runSteps(std::span<const std::string_view> names);

    Options options_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<QSettings> userSettings_;
    std::unique_ptr<FileChooser> fileChooser_;
    link::WaitClassTable waitClasses_;
    PendingActions actions_;
    Controls controls_;
    PassPhrases passPhrases_;
    TimerResolution timerResolution_;
    std::unique_ptr<MessagePolicy> messagePolicy_;
    std::unique_ptr<DeviceServices> deviceServices_;
    std::unique_ptr<ServiceCycle> serviceCycle_;
    std::unique_ptr<AccessLevels> accessLevels_;
    std::unique_ptr<StateDisplay> stateDisplay_;
    ConnectionDoctorWindow* connectionDoctor_ = nullptr;  ///< a child window, made at its first use
};

}  // namespace soltara
