/*
 * Photographs the window's tab pages one by one into numbered PNG files. saveScreenshots prepares
 * the form, in simulation waits for the link, stops the passes and then selects page after page,
 * while grab takes and saves each picture. Both use settle to let the event loop run in between.
 */
#include "app/screenshot.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/access_levels.h"
#include "app/form1.h"
#include "app/service_cycle.h"

namespace soltara {
namespace {

// Waits in a nested event loop, not a sleep, so that timers, repaints and service passes go on
// meanwhile.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool grab(Form1& form, const QString& path)
{
    // The page was only just selected; without this wait the screen could still show the previous
    // one.
    settle(250);
    QScreen* screen = form.screen();
    const QPixmap shot = screen != nullptr ? screen->grabWindow(form.winId()) : QPixmap();
    // Platforms without a readable screen (offscreen) render the widgets instead.
    const QPixmap picture = shot.isNull() ? form.grab() : shot;
    return picture.save(path, "PNG");
}

}  // namespace

int saveScreenshots(Form1& form, const QString& directory)
{
    if (!QDir().mkpath(directory)) {
        return 1;
    }
    form.accessLevels().applyLevel(AccessLevel::Full);
    form.show();
    if (form.options().Simulate) {
        // The demo pictures show a connected device: let the service cycle connect and read first.
        for (int waited = 0; waited < 15000 && !form.deviceLink().gbServiceComOK(); waited += 100) {
            // At most 150 rounds of 100 ms; with no link by then, the pictures are taken anyway.
            settle(100);
        }
        settle(1500);
    }
    // No pass changes the window while the pages are photographed.
    form.serviceCycle().setPassesRunning(false);
    form.raise();
    form.activateWindow();

    auto* tabs = form.controls().get<QTabWidget>(QStringLiteral("tabControl1"));
    auto* expert = form.controls().get<QTabWidget>(QStringLiteral("tabControl_Expert"));
    int number = 1;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        const int subPages = page->isAncestorOf(expert) ? expert->count() : 1;
        for (int j = 0; j < subPages; ++j) {
            QString name = page->objectName();
            if (page->isAncestorOf(expert)) {
                expert->setCurrentIndex(j);
                name += QLatin1Char('-') + expert->widget(j)->objectName();
            }
            // The number runs on across inner pages and is padded to two digits, so names sort in
            // the order taken: 01_, 02_, 03_.
            const QString path = QDir(directory).filePath(
                QStringLiteral("%1_%2.png").arg(number++, 2, 10, QLatin1Char('0')).arg(name));
            if (!grab(form, path)) {
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace soltara
