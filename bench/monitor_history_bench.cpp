// A full day of monitor history: 86400 rows of the 65 columns the binding walk gives, written
// through the program's own 500 ms step and walk with every monitored label showing a changing
// number. Prints the process's resident memory before and after beside the target: the program
// with a full 24-hour history <= 150 MB resident.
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
#include "link/usb_link.h"
#include "presentation/binding_table.h"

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
    auto& history = form.deviceServices().monitorHistory();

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
            const double value = (row % 997) * 0.013 + static_cast<double>(k) - 20.0;
            labels[k]->setText(k % 3 == 0 ? QString::number(row % 50 + static_cast<int>(k))
                                          : QString::number(value, 'f', 3));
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
    const bool complete = rows.rowCount() == kRows && rows.columnCount() == 65;
    if (!complete) {
        std::printf("expected %d rows x 65 columns\n", kRows);
    }
    return complete && after <= 150.0 ? 0 : 1;
}
