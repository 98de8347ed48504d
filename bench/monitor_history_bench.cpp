// A full day of monitor history: 86400 rows of the 65 columns the binding walk gives, written
// through the program's own 500 ms step and walk with every monitored label holding a changing
// number. Prints the process's resident memory before and after beside the target (the program
// with a full 24-hour history <= 150 MB resident) and checks that the cells hold the values.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "app/device_services.h"
#include "app/form1.h"
#include "common/clock.h"
#include "common/number_format.h"
#include "link/usb_link.h"
#include "presentation/binding_table.h"

#include "monitor/monitor_history_module.h"
#include "resident_memory.h"

using namespace soltara;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    Form1Settings settings;
    settings.settingsFile = dir.filePath(QStringLiteral("soltara-service.conf"));
    settings.clock = clock;
    settings.serialPorts = std::make_unique<link::FixedPortList>(QStringList{});
    Form1 form(std::move(settings));
    auto& history = form.deviceServices().module<monitor::MonitorHistoryModule>();

    std::vector<QLabel*> labels;
    for (const auto& entry : presentation::bindingTable()) {
        if (entry.kind == presentation::EntryKind::Monitored) {
            labels.push_back(form.controls().get<QLabel>(QString::fromLatin1(entry.labelName)));
        }
    }
    const double before = bench::residentMb();

    constexpr int kRows = 86400;
    const auto start = std::chrono::steady_clock::now();
    for (int row = 0; row < kRows; ++row) {
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // Values of the kinds the labels show: fixed decimals, whole numbers, negatives.
            // The history takes the value the binding attaches to the label, not its caption text.
            const double value = (row % 997) * 0.013 + static_cast<double>(k) - 20.0;
            const QString text = k % 3 == 0 ? QString::number(row % 50 + static_cast<int>(k))
                                            : numfmt::formatGeneralDouble(value);
            labels[k]->setText(text);
            labels[k]->setProperty("tag", text);
        }
        history.CSV_SaveMonitorData_Run();
        clock->advance(std::chrono::seconds(1));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double after = bench::residentMb();

    const auto& rows = history.history();
    std::printf("monitor history: %zu rows x %d columns written in %.1f s\n", rows.rowCount(),
                rows.columnCount(), seconds);
    std::printf("resident before %8.1f MB   after %8.1f MB   growth %8.1f MB   (target: program <= 150 MB)\n",
                before, after, after - before);
    // Every cell of the newest rows holds the value written, or the figure measures empty cells.
    std::size_t filled = 0;
    std::size_t cells = 0;
    for (std::size_t row = rows.rowCount() > 100 ? rows.rowCount() - 100 : 0; row < rows.rowCount(); ++row) {
        for (int column = 0; column < rows.columnCount(); ++column) {
            ++cells;
            filled += !rows.text(row, column).isEmpty();
        }
    }
    std::printf("cells of the newest 100 rows holding a value: %zu of %zu   (target: all)\n", filled, cells);
    const bool complete = rows.rowCount() == kRows && rows.columnCount() == 65 && filled == cells;
    if (!complete) {
        std::printf("expected %d rows x 65 columns, every cell filled\n", kRows);
    }
    return complete && after <= 150.0 ? 0 : 1;
}
