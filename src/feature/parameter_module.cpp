/*
 * Wires the parameter helpers to the window, the device link and the program's named steps. The
 * constructor joins the helpers through callbacks, and install registers the steps that later
 * drive them. Widgets are looked up by name at the time of use, so input is read as it stands when
 * a step or callback runs. Results from the device go back to labels and buttons, either directly
 * or through the parameter set.
 */
#include "feature/parameter_module.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "common/controls.h"
#include "common/pending_actions.h"
#include "feature/user_dialogs.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"

namespace soltara::feature {
namespace {

// Lime marks a stable temperature or a laser that is on, orange a temperature still settling, gray
// a laser that is off.
const QColor kLime(0, 255, 0);
const QColor kOrange(255, 165, 0);
const QColor kGray(128, 128, 128);

/// A background colour, or the label's normal one.
void setBackground(QLabel* label, const QColor* colour)
{
    // A label paints its own background only with this on. A null colour turns it off and also
    // puts the style's window colour back, so no earlier colour lingers in the palette.
    label->setAutoFillBackground(colour != nullptr);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window,
                     colour ? *colour : label->style()->standardPalette().color(QPalette::Window));
    label->setPalette(palette);
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here, so
// context must be declared before the members that read it. The callbacks capture this, so the
// module has to stay at its address for as long as a helper may call them.
ParameterModule::ParameterModule(const ModuleContext& moduleContext, params::LimitCache& limitCache)
    : context(moduleContext),
      limits(limitCache),
      parameterView(context.controls, context.parameterSet),
      statusPanel(context.parameterSet, context.link, context.parameters,
                  [this](const presentation::StatusStrip& strip) { showStatusStrip(strip); }),
      parameterWalks(
          context.parameterSet, context.link, context.parameters, limits, parameterView,
          [this] { statusPanel.ChekAdsSelfTestTriggerButtons(context.actions.gbButton_AdsSelfTest1_Start); }),
      controlTool(
          context.link,
          [this] {
              // Runs each time the tool asks, so it returns what is typed at that moment and not
              // what the fields held at construction.
              const auto text = [this](const char* name) {
                  return context.controls.get<QLineEdit>(name)->text();
              };
              return params::TypedParameter{text("textBox_PramID"), text("textBox_ParInst"),
                                            text("textBox_ParValue")};
          },
          [this](const QString& line) {
              auto* list = context.controls.get<QListWidget>("listBox_QueryResult");
              // Lines are appended, and the scroll that follows keeps the newest one in view.
              list->addItem(line);
              list->scrollToBottom();
          }),
      addressSetting(context.link, context.dialogs),
      remoteCommands(context.dispatcher, context.actions, controlTool, context.parameterSet, parameterWalks),
      pendingWrites(context.parameterSet, context.actions, context.link, context.dialogs)
{}

// Nothing runs here: each step is stored under its name and called later. The stored functions
// capture this, so the module must outlive their use.
void ParameterModule::install(Steps& steps)
{
    steps.add("ValidatePending", [this] { parameterWalks.validatePending(); });
    steps.add("PollMonitored", [this] { parameterWalks.pollMonitored(); });
    steps.add("ReadConfiguration", [this] { parameterWalks.readConfiguration(); });
    steps.add("WritePending", [this] {
        // The order matters to this step: the current walk is ended before the pending writes are
        // started.
        parameterWalks.endWalk();
        parameterWalks.writePending();
    });
    steps.add("ReadLimits", [this] { parameterWalks.readLimits(); });
    steps.add("ServiceSpecialFunctions", [this] { statusPanel.ServiceSpecialFunctions(); });
    steps.add("GetFlashStatus", [this] { GetFlashStatus(); });
    steps.add("Control_ReadParameter", [this] { controlTool.Control_ReadParameter(); });
    steps.add("Control_SetAsFloatParameter", [this] { controlTool.Control_SetAsFloatParameter(); });
    steps.add("Control_SetAsintParameter", [this] { controlTool.Control_SetAsintParameter(); });
    steps.add("Control_SendReset", [this] { controlTool.Control_SendReset(); });
    steps.add("Control_ReadLimit", [this] { controlTool.Control_ReadLimit(); });

    steps.add("PAR_LimitStoreInitialize", [this] { limits.PAR_LimitStoreInitialize(); });
    steps.add("UpdateUniqueId", [this] { UpdateUniqueId(); });
    steps.add("GuardPendingWrites", [this] { pendingWrites.checkDevice(); });
    steps.add("SetAddressFeature", [this] { SetAddressFeature(); });
    auto* setAddress = context.controls.get<QPushButton>("button_SetAddress_Set");
    // The button is the connection's context, so the connection ends with the button and not with
    // the module; the module must exist for as long as the button can be clicked. The click only
    // places the request, while the typed fields are handed over by the SetAddressFeature step.
    QObject::connect(setAddress, &QPushButton::clicked, setAddress, [this] { addressSetting.request(); });
}

void ParameterModule::showStatusStrip(const presentation::StatusStrip& strip)
{
    const auto label = [this](const char* name) { return context.controls.get<QLabel>(name); };
    label("label_ObjectSensorType1")->setText(strip.sensorType);
    QLabel* objectTemperature = label("label_Bar_ObjectTemp1");
    objectTemperature->setText(strip.objectTemperature);
    label("label_Bar_ActCurrent1")->setText(strip.current);
    label("label_Bar_ActVoltage1")->setText(strip.voltage);
    // Without a stability value the temperature label keeps its last colour. With one, stable
    // gives lime, settling gives orange and anything else the normal background.
    if (strip.stability) {
        using Stability = presentation::StatusStrip::Stability;
        setBackground(objectTemperature, *strip.stability == Stability::Stable     ? &kLime
                                         : *strip.stability == Stability::Settling ? &kOrange
                                                                                   : nullptr);
    }
    // Set on every call, whether or not a stability value came, and always to one of two colours.
    setBackground(label("label_PAR_LDD_EN_STATUS_2"), strip.laserOn ? &kLime : &kGray);
}

void ParameterModule::SetAddressFeature()
{
    // The order counts: positions 0 to 3 are passed on below as device type, serial number, option
    // and new address.
    const char* fields[] = {"textBox_SetAddress_DevType", "textBox_SetAddress_SN",
                            "textBox_SetAddress_Option", "textBox_SetAddress_NewAddress"};
    for (const char* name : fields) {
        context.controls.get<QLineEdit>(name)->setEnabled(true);
    }
    context.controls.get<QPushButton>("button_SetAddress_Set")->setEnabled(true);
    const auto text = [this](const char* name) { return context.controls.get<QLineEdit>(name)->text(); };
    // The fields are read again on each run, so edits made since the previous run are picked up.
    addressSetting.SetAddressFeature({text(fields[0]), text(fields[1]), text(fields[2]), text(fields[3])});
}

void ParameterModule::GetFlashStatus()
{
    // While the device writes its flash a reset would lose the data being saved. An unread status
    // leaves the button as it is; the next pass asks again.
    if (const auto status = context.parameters.readFlashStatus()) {
        // Only a status of 1 disables the button. A reading of 1 followed by 0 disables it and
        // then enables it again.
        context.controls.get<QPushButton>("button_Reset")->setEnabled(*status != 1);
    }
}

void ParameterModule::UpdateUniqueId()
{
    // An unread identifier leaves the label as it is: it is read again at the next connection.
    if (const auto id = context.parameters.readUniqueId()) {
        // The identifier goes to the parameter set under the label's name, not straight to the
        // widget.
        context.parameterSet.report(QStringLiteral("label_UniqueId"), *id);
    }
}

}  // namespace soltara::feature
