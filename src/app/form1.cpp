/*
 * Builds the main window, wires the parts behind it and runs the program's start and end. The
 * constructor creates the widgets, collects them by name and hands them to the device services,
 * the service cycle, the access levels and the displays. Form1_Load must follow, as it applies the
 * command line and starts the passes; much of the work runs as named steps held by the service
 * cycle. Other parts speak to the user through this window, which passes messages to the message
 * policy and file questions to the file chooser.
 */
#include "app/form1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/access_levels.h"
#include "app/app_art.h"
#include "app/app_log.h"
#include "app/connection_doctor.h"
#include "app/device_services.h"
#include "app/message_policy.h"
#include "app/pages/page_builder.h"
#include "app/pages/pages.h"
#include "app/service_cycle.h"
#include "app/state_display.h"
#include "app/step_tables.h"
#include "app/window_title.h"

namespace soltara {

// The settings are taken apart here: clock, timer platform and serial ports are moved out, while
// the file name is copied because both the settings store and the pass phrases use it.
Form1::Form1(Form1Settings settings, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      clock_(std::move(settings.clock)),
      userSettings_(std::make_unique<QSettings>(settings.settingsFile, QSettings::IniFormat)),
      waitClasses_(settings.waitClasses),
      passPhrases_(settings.settingsFile, settings.passPhraseIterations),
      timerResolution_(std::move(settings.timerPlatform))
{
    setWindowTitle(QStringLiteral("SOLTARA Software"));
    setWindowIcon(drawAppIcon());

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildContent());
    setCentralWidget(scroll);
    fitToScreen();

    // Needs the finished content: controls are looked up by object name from here on, so the pages
    // must already be in the window.
    controls_ = Controls::collect(this);
    // Comes before the device services, which get this window as their UserDialogs: showMessage
    // and DebugMsg use messagePolicy_ without a null check.
    messagePolicy_ = std::make_unique<MessagePolicy>(
        this, controls_.get<QPlainTextEdit>(QStringLiteral("textBox_debug")),
        controls_.get<QCheckBox>(QStringLiteral("checkBox_EnableDebugOutput")));
    fileChooser_ = settings.fileChooser ? settings.fileChooser(*userSettings_)
                                        : std::make_unique<WidgetFileChooser>(*userSettings_, this);
    deviceServices_ = std::make_unique<DeviceServices>(controls_, *this, actions_, *clock_, *userSettings_,
                                                       std::move(settings.serialPorts));
    // deviceLink() goes through deviceServices_, so the cycle and the state display are built
    // after it. install needs both of them and therefore follows.
    serviceCycle_ = std::make_unique<ServiceCycle>(actions_, deviceLink(),
                                                   deviceServices_->runningOperations(), controls_, *this);
    accessLevels_ = std::make_unique<AccessLevels>(controls_, passPhrases_);
    stateDisplay_ =
        std::make_unique<StateDisplay>(controls_.get<QLabel>(QStringLiteral("label_DriverStatus")),
                                       deviceLink(), deviceServices_->parameterSet());
    deviceServices_->install(*serviceCycle_, *stateDisplay_, [this] { ChangeSoftwareTitle(); });

    connectFlagHandlers(controls_, actions_, this);
    connect(controls_.get<QPushButton>(QStringLiteral("button_SetDeviceAddressForServiceCom")),
            &QPushButton::clicked, this, &Form1::ChangeServiceCommunication);
    connect(controls_.get<QPushButton>(QStringLiteral("button_ConnectionDoctor")), &QPushButton::clicked,
            this, &Form1::showConnectionDoctor);

    passPhrases_.load();
}

// Defined here because the header only forward-declares several owned classes, and unique_ptr
// needs the complete type to delete one. Members go in reverse order of declaration, so the cycle
// and its steps are gone before the device services they call into.
Form1::~Form1() = default;

link::DeviceLink& Form1::deviceLink() { return deviceServices_->deviceLink(); }

QWidget* Form1::buildContent()
{
    auto* content = new QWidget;
    content->setFixedSize(kContentWidth, kContentHeight);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabControl1"));
    for (QWidget* page : {pages::buildMainPage(), pages::buildMonitorPage(), pages::buildChartPage(),
                          pages::buildFastChartPage(), pages::buildOperationPage(),
                          pages::buildTemperatureControlPage(), pages::buildObjectTemperaturePage(),
                          pages::buildSinkTemperaturePage(), pages::buildAutoTuningPage(),
                          pages::buildMaintenancePage(), pages::buildAdvancedPage(), pages::buildLddPage(),
                          pages::buildVexaPage(), pages::buildControlPage(), pages::buildDebugPage()}) {
        tabs->addTab(page, page->property(pages::kCaptionProperty).toString());
    }
    layout->addWidget(tabs, 1);
    layout->addWidget(pages::buildStatusStrip());
    return content;
}

void Form1::fitToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available =
        screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kContentWidth, kContentHeight);
    // Fixed size: the content, or the screen when that is smaller (the content then scrolls). The
    // window manager's frame is not known before the window is shown; leave room for a title bar.
    const QSize size(std::min(kContentWidth, available.width() - kFrameAllowance.width()),
                     std::min(kContentHeight, available.height() - kFrameAllowance.height()));
    // An available area of 1920 x 1040 at the origin gives the full 1350 x 690, moved to (285,
    // 175). One of 1280 x 720 gives 1272 x 686, moved to (4, 17).
    setFixedSize(size);
    move(available.x() + (available.width() - size.width()) / 2,
         available.y() + (available.height() - size.height()) / 2);
}

// Defaults are set first, the command line then overrides them, and the connection is chosen from
// the result. The passes start after that, so the first one finds the settings in place.
void Form1::Form1_Load(const QStringList& arguments)
{
    // Checked here rather than when the window is built, so that a test can see a missing step named.
    steps().requireExactly(allSteps());

    runSteps(beforeCommandLineSteps());
    // Taken before the connection is set up, because ChangeSoftwareTitle composes from this text;
    // taken later, it could already hold a composed title.
    ServiceSWName = windowTitle();

    controls_.get<QComboBox>(QStringLiteral("comboBox_ServiceSoftware_Connection"))
        ->setCurrentText(QStringLiteral("USB"));
    controls_.get<QComboBox>(QStringLiteral("comboBox_AutoTune_ThermalModelSpeed"))->setCurrentIndex(0);

    scanCommandLine(arguments, options_);
    applyCommandLine();

    ChangeServiceCommunication();
    timerResolution_.raise();
    serviceCycle_->setPassesRunning(true);

    // The demo talks to the built-in virtual device only: nothing real can be harmed, so it shows
    // every page without a pass phrase.
    accessLevels_->applyLevel(options_.Simulate ? AccessLevel::Full : AccessLevel::Basic);

    runSteps(afterCommandLineSteps());
    controls_.get<QComboBox>(QStringLiteral("comboBox_FastChartNrOfPoints"))->setCurrentIndex(0);
    qCDebug(lcApp) << "started" << arguments;
}

// Values that were given go into the same boxes the user would edit; a value not given leaves its
// box as it is. Link and remote settings are passed on as whole structures.
void Form1::applyCommandLine()
{
    if (options_.IP) {
        controls_.get<QLineEdit>(QStringLiteral("textBox_Ethernet_IP"))->setText(*options_.IP);
        controls_.get<QComboBox>(QStringLiteral("comboBox_ServiceSoftware_Connection"))
            ->setCurrentText(QStringLiteral("Ethernet"));
    }
    if (options_.DevAddr) {
        controls_.get<QLineEdit>(QStringLiteral("textBox_DeviceAddressForServiceCom"))
            ->setText(*options_.DevAddr);
    }
    if (options_.LoSpeed) {
        controls_.get<QLineEdit>(QStringLiteral("textBox_InitialComSpeed"))->setText(*options_.LoSpeed);
    }
    if (options_.HiSpeed) {
        controls_.get<QLineEdit>(QStringLiteral("textBox_HiComSpeed"))->setText(*options_.HiSpeed);
    }
    messagePolicy_->setUnattended(options_.Unattended);

    link::LinkOptions linkOptions;
    linkOptions.waitClasses = waitClasses_;
    linkOptions.DuViTCP_NoUSBDelay = options_.DuViTCP_NoUSBDelay;
    linkOptions.QueryDummyBranchId = options_.QueryDummyBranchId;
    linkOptions.programFileName = options_.programPath;
    // Without /Port this is empty, which showConnectionDoctor takes as no named port.
    linkOptions.fixedSerialPort = options_.Port.value_or(QString());
    deviceServices_->applyOptions(linkOptions);

    remote::CommandServer::Settings remoteSettings;
    remoteSettings.DuViTCP_Enabled = options_.DuViTCP_Enabled;
    remoteSettings.DuViTCP_Port = static_cast<quint16>(options_.DuViTCP_Port);
    if (options_.DuViTCP_Bind) {
        const QHostAddress address(*options_.DuViTCP_Bind);
        // The address is null when the text cannot be parsed, as with a host name instead of
        // numbers. bindAddress then keeps the default of the Settings structure.
        if (address.isNull()) {
            DebugMsg(
                QStringLiteral("/DuViTCP_Bind %1 is no IP address; the remote interface stays on 127.0.0.1")
                    .arg(*options_.DuViTCP_Bind));
        } else {
            remoteSettings.bindAddress = address;
        }
    }
    deviceServices_->configureRemote(remoteSettings);

    // Comes last so that the demo's address replaces one given with /IP. When the start fails, the
    // boxes keep what they had and Form1_Load carries on.
    if (options_.Simulate) {
        // The demo: the built-in virtual device, reached over loopback like any Ethernet device.
        QString error;
        const QString host = deviceServices_->startVirtualDevice(&error);
        if (host.isEmpty()) {
            showMessage(QStringLiteral("Virtual device"),
                        QStringLiteral("The virtual device did not start: %1").arg(error),
                        MessageIcon::Error);
            return;
        }
        controls_.get<QLineEdit>(QStringLiteral("textBox_Ethernet_IP"))->setText(host);
        controls_.get<QComboBox>(QStringLiteral("comboBox_ServiceSoftware_Connection"))
            ->setCurrentText(QStringLiteral("Ethernet"));
    }
}

// The button and Form1_Load both come through here; the work is done by the step that
// DeviceServices::install registered.
void Form1::ChangeServiceCommunication() { steps().run("ChangeServiceCommunication"); }

feature::Steps& Form1::steps() { return serviceCycle_->steps; }

void Form1::runSteps(std::span<const std::string_view> names)
{
    for (const std::string_view name : names) {
        steps().run(name);
    }
}

void Form1::ChangeSoftwareTitle()
{
    setWindowTitle(composeSoftwareTitle(
        ServiceSWName, deviceLink().ConETH(), deviceLink().ServiceSWAddress(),
        controls_.get<QLabel>(QStringLiteral("label_Ethernet_IP"))->text(),
        controls_.get<QLabel>(QStringLiteral("label_DeviceAddressForServiceCom"))->text()));
}

void Form1::showConnectionDoctor()
{
    // The window is made at the first request and reused afterwards; as a child it is deleted
    // together with this one.
    if (connectionDoctor_ == nullptr) {
        connectionDoctor_ = new ConnectionDoctorWindow(this);
    }
    DoctorSubject subject;
    link::DeviceLink& link = deviceLink();
    // An Ethernet connection is examined by its host, otherwise the port fixed with /Port is
    // named. With neither, the subject stays empty and the doctor looks at every bridge.
    if (link.ConETH()) {
        subject.host = link.ethernetHost();
        subject.hostConnectedHere = link.FTDI_Connected();
    } else if (!link.options().fixedSerialPort.isEmpty()) {
        subject.port = link.options().fixedSerialPort;
    }
    connectionDoctor_->check(subject);
    connectionDoctor_->show();
    connectionDoctor_->raise();
}

void Form1::Form1_FormClosing()
{
    // Closing runs between passes (the event loop calls it), so a request in flight has had its
    // answer or its time-out. A download cut here leaves the device between two requests: the
    // bootloader keeps waiting for an update and a table stays unanalysed until the next download,
    // both of which start from the beginning in a later run.
    if (const auto running = deviceServices_->runningOperations().running()) {
        // Written before the closing steps, which close the logs.
        DebugMsg(
            QStringLiteral("Closed while %1 was running; run it again after the next start").arg(*running));
    }
    // The cycle stops first, so that no pass runs while the closing steps and closeConnections
    // take away what it uses. The timer resolution raised in Form1_Load is given back once the
    // passes have ended.
    serviceCycle_->stop();
    timerResolution_.release();
    runSteps(closingSteps());
    deviceServices_->closeConnections();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form1_FormClosing();
    event->accept();
}

void Form1::showMessage(const QString& caption, const QString& text, MessageIcon icon)
{
    messagePolicy_->showMessage(caption, text, icon);
}

void Form1::DebugMsg(const QString& text) { messagePolicy_->DebugMsg(text); }

std::optional<QString> Form1::askForFile(const QString& dialogName, const QString& fallbackFolder,
                                         const QString& proposedName)
{
    // The cycle is still null while the constructor builds the device services, which already hold
    // this window as their UserDialogs, hence the first test. The refusal returns the same empty
    // result as a cancelled dialog, so callers need no extra case.
    if (serviceCycle_ != nullptr && serviceCycle_->passRunning()) {
        DebugMsg(QStringLiteral("The file dialog %1 was asked for inside a service pass and not shown")
                     .arg(dialogName));
        return std::nullopt;
    }
    return fileChooser_->chooseFile(dialogName, fallbackFolder, proposedName);
}

}  // namespace soltara
