// Pictures of both charts with live data from the virtual device, for the README: the fast chart
// with the recorder's 90 Hz data through a step of the target temperature, and the trend chart
// over the same step once its two-minute window is full. It needs a real X server (Xvfb):
// scripts/chart-screenshots.sh runs it in one.
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/access_levels.h"
#include "app/device_services.h"
#include "app/form1.h"
#include "charts/chart_module.h"
#include "link/usb_link.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"

using namespace soltara;

namespace {

constexpr int kDeviceType90Hz = 3857;

// Waits in a nested event loop, so the form's timers, socket traffic and repaints carry on during
// the pause; a plain sleep would block them on this thread.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void showPage(Form1& form, const char* page)
{
    form.controls().get<QTabWidget>("tabControl1")->setCurrentWidget(form.controls().get<QWidget>(page));
    runFor(300);
}

// Renders the form into a pixmap and reports the outcome. A failed write is returned rather than
// ending the run, so the caller can still take the next picture.
bool save(Form1& form, const QString& path)
{
    const bool saved = form.grab().save(path, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication is built, because that removes the options Qt handles itself,
    // such as -platform, from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart-screenshots <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so repeated runs can use the same one.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    sim::DeviceOptions options;
    // Port 0 lets the system pick a free port; the real number is read back with tcpPort() for the
    // /IP argument below.
    options.tcpPort = 0;
    options.deviceType = kDeviceType90Hz;
    sim::VirtualDevice device(options);
    QString error;
    if (!device.start(&error)) {
        std::fprintf(stderr, "virtual device: %s\n", qPrintable(error));
        return 1;
    }
    device.setParameterValue(sim::pid::kControlSpeed, 1, 1);  // the recorder at 90 Hz
    device.setParameterValue(sim::pid::kOutputEnable, 1, 1);
    device.setParameterValue(sim::pid::kTargetTemperature, 1, 25);

    // Declared before the form, so it is destroyed after it and the settings file's folder
    // outlasts the form.
    QTemporaryDir settingsFolder;
    Form1Settings settings;
    settings.settingsFile = settingsFolder.filePath(QStringLiteral("soltara-service.conf"));
    settings.serialPorts = std::make_unique<link::FixedPortList>(QStringList{});
    Form1 form(std::move(settings));
    form.Form1_Load({QStringLiteral("soltara-service"), QStringLiteral("/IP"),
                     QStringLiteral("127.0.0.1:%1").arg(device.tcpPort()), QStringLiteral("/Unattended")});
    form.accessLevels().applyLevel(AccessLevel::Full);
    form.show();
    showPage(form, "tabPage_Chart");
    form.controls().get<QLineEdit>("textBox_Chart_Temp_NrOfPoints")->setText(QStringLiteral("2"));
    form.controls().get<QPushButton>("button_Chart_Temp_Set")->click();
    runFor(20000);

    std::printf("target temperature 25 -> 35 °C\n");
    device.setParameterValue(sim::pid::kTargetTemperature, 1, 35);
    // At 90 Hz, 1000 points span about 11 s. Loading some 8.3 s after the step therefore leaves
    // nearly 3 s of the old target in view.
    runFor(8000);

    showPage(form, "tabPage_FastChart");
    form.controls().get<QCheckBox>("checkBox_FastChart_CtrlV1")->setChecked(true);
    form.controls().get<QComboBox>("comboBox_FastChartNrOfPoints")->setCurrentText(QStringLiteral("1000"));
    form.controls().get<QPushButton>("button_FastChartLoadData")->click();
    runFor(1000);
    form.deviceServices().module<charts::ChartModule>().fast().cursor().placeAt(700);
    runFor(300);
    bool saved = save(form, folder.filePath(QStringLiteral("chart-fast-90hz.png")));

    showPage(form, "tabPage_Chart");
    // Since the two-minute window was set, the waits add up to 20 + 8 + 0.3 + 1 + 0.3 + 0.3 + 92 =
    // 121.9 s. The window is just full, and the step, about 102 s old, is still inside it.
    runFor(92000);
    // save() stands left of && so that the second picture is written even if the first failed.
    saved = save(form, folder.filePath(QStringLiteral("chart-trend-step.png"))) && saved;
    form.close();
    return saved ? 0 : 1;
}
