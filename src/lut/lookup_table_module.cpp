#include "lut/lookup_table_module.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/pending_actions.h"
#include "feature/command_dispatcher.h"
#include "feature/file_dialogs.h"
#include "feature/running_operations.h"

namespace soltara::lut {
namespace {

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(". "))
        .replace(QLatin1Char('\n'), QStringLiteral(". "));
    return text;
}

}  // namespace

LookupTableModule::LookupTableModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      download(context.controls, context.link, context.actions, lookupTable),
      channel(context.controls, context.parameters, context.actions,
              [this](const QString& message) { LUT_ErrorMsg(message); })
{
    context.dispatcher.add(QStringLiteral("Lookup Table"),
                           [this](const QStringList& fields) { TCPIF_LookupTable(fields); });
    context.operations.add(QStringLiteral("a lookup table download"),
                           [this] { return download.isRunning(); });
}

void LookupTableModule::install(feature::ServiceTasks& tasks, feature::StartupHooks&)
{
    tasks.LUT_Run = [this] { LUT_Run(); };
    auto* load = context.controls.get<QPushButton>("button_LUT_LoadCSVFile");
    QObject::connect(load, &QPushButton::clicked, load, [this, load] { LUT_OpenCSVFile(load->window()); });
}

void LookupTableModule::LUT_Run()
{
    download.LUT_DownloadManager();
    channel.LUT_StatusCH1();
    channel.LUT_EventsCH1();
}

void LookupTableModule::LUT_OpenCSVFile(QWidget* dialogParent)
{
    auto dialog = makeFileDialog(QStringLiteral("openFileDialog_LUT"), dialogParent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return;
    }
    const auto result = loadFile(dialog->selectedFiles().constFirst());
    if (!result.loaded()) {
        LUT_ErrorMsg(result.message);
    }
}

LookupTable::LoadResult LookupTableModule::loadFile(const QString& path)
{
    auto result = lookupTable.load(path, QLocale());
    loaded = result.loaded();
    context.controls.get<QLabel>("label_LUT_Download_Info")->setText(result.statusText);
    context.controls.get<QPushButton>("button_LUT_Download")->setEnabled(loaded);
    return result;
}

void LookupTableModule::LUT_ErrorMsg(const QString& msg)
{
    context.notifier.showMessage(QStringLiteral("Lookup Table Error"), msg, MessageIcon::Error);
}

void LookupTableModule::TCPIF_LookupTable(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    const auto reply = [&dispatcher](const QString& part) { dispatcher.DuViTCP_AddTxMessage(part); };
    if (fields.size() < 2) {
        reply(feature::reply::exception(QStringLiteral("the sub-command is missing")));
        return;
    }
    const QString& command = fields.at(1);
    if (command == QLatin1String("Load")) {
        if (fields.size() < 3) {
            reply(feature::reply::exception(QStringLiteral("the file path is missing")));
            return;
        }
        const QString path = QFileInfo(fields.at(2)).absoluteFilePath();
        if (!QFileInfo(path).isFile()) {
            reply(QStringLiteral("ERROR file does not exist"));
            return;
        }
        const auto result = loadFile(path);
        reply(result.loaded() ? feature::reply::ok() : QStringLiteral("ERROR ") + oneLine(result.message));
    } else if (command == QLatin1String("Download")) {
        if (!loaded) {
            reply(QStringLiteral("ERROR no table loaded"));
            return;
        }
        context.actions.gbButton_LUT_Download = true;
        reply(feature::reply::linkState());
    } else if (command == QLatin1String("Start")) {
        if (fields.size() < 4) {
            reply(feature::reply::exception(QStringLiteral("table id and number of executions expected")));
            return;
        }
        const auto tableId = wholeNumber(fields.at(2));
        const auto executions = wholeNumber(fields.at(3));
        if (!tableId || !executions) {
            reply(feature::reply::exception(
                QStringLiteral("not a whole number: %1").arg(!tableId ? fields.at(2) : fields.at(3))));
            return;
        }
        context.controls.get<QLineEdit>("textBox_LUT1_TableToExe")->setText(QString::number(*tableId));
        context.controls.get<QLineEdit>("textBox_LUT1_NrOfRep")->setText(QString::number(*executions));
        context.actions.gbButton_LUT1_Start = true;
        reply(feature::reply::linkState());
    } else if (command == QLatin1String("Cancel")) {
        context.actions.gbButton_LUT1_Cancel = true;
        reply(feature::reply::linkState());
    } else if (command == QLatin1String("Get Status")) {
        const auto text = [this](const char* name) { return context.controls.get<QLabel>(name)->text(); };
        reply(QStringLiteral("%1|%2|%3|%4")
                  .arg(oneLine(text("label_LUT_Download_Info")), QString::number(download.progress()),
                       oneLine(text("label_LUT1_Status")), oneLine(text("label_LUT_Hint1"))));
    } else {
        reply(feature::reply::unsupportedField());
    }
}

}  // namespace soltara::lut
