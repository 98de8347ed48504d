/*
 * Shows the device state as text and colour on a label and reports the text to the parameter set.
 * Link changes arrive through a signal and blank the label at once when the link no longer serves.
 * While it does, SetStateInfo queries the device and passes the code to show, which takes its look
 * from lookForState.
 */
#include "app/state_display.h"

#include <QLabel>

#include "presentation/parameter_set.h"

namespace soltara {

DeviceStateLook lookForState(int code)
{
    const QColor skyBlue(135, 206, 235);
    switch (code) {
        case 0:
            return {QStringLiteral("Init"), skyBlue};
        case 1:
            return {QStringLiteral("Ready"), QColor(255, 165, 0)};
        case 2:
            return {QStringLiteral("Run"), QColor(0, 255, 0)};
        case 3:
            return {QStringLiteral("Error"), QColor(255, 0, 0)};
        case 4:
            return {QStringLiteral("Bootloader"), QColor(255, 255, 0)};
        case 5:
            return {QStringLiteral("Resetting..."), skyBlue};
        case 255:
            return {QString(), QColor(128, 128, 128)};
        default:
            return {QStringLiteral("Unknow"), QColor(0, 0, 0)};
    }
}

StateDisplay::StateDisplay(QLabel* label_DriverStatus, link::DeviceLink& link,
                           presentation::ParameterSet& set)
    : label_DriverStatus_(label_DriverStatus), set_(set)
{
    // The signal tells only of later changes, so the present state is applied by hand first.
    linkStateChanged(link.state());
    linkStateConnection_ = QObject::connect(&link, &link::DeviceLink::stateChanged, label_DriverStatus_,
                                            [this](link::LinkState state) { linkStateChanged(state); });
}

// The link may outlive the display: it must not call into a display that is gone.
StateDisplay::~StateDisplay() { QObject::disconnect(linkStateConnection_); }

void StateDisplay::linkStateChanged(link::LinkState state)
{
    // A link that starts to serve changes nothing on the label yet; the next SetStateInfo fills
    // it.
    linkServes_ = state == link::LinkState::Service || state == link::LinkState::UpdateOnly;
    if (!linkServes_) {
        show(255);
    }
}

void StateDisplay::SetStateInfo()
{
    if (!linkServes_) {
        show(255);
        return;
    }
    if (!GetDeviceStatus) {
        return;
    }
    // Code 0 is a valid state: the test asks whether the query gave a result, not whether the code
    // is nonzero.
    if (const auto code = GetDeviceStatus()) {
        show(*code);
    }
}

void StateDisplay::show(int code)
{
    // Lightness is the mean of the largest and smallest colour component: red (255, 0, 0) gives
    // about 127 and keeps black text, while the black of an unknown code gives 0 and gets white.
    const DeviceStateLook look = lookForState(code);
    QPalette palette = label_DriverStatus_->palette();
    palette.setColor(QPalette::Window, look.background);
    // Text stays readable on the dark backgrounds.
    palette.setColor(QPalette::WindowText, look.background.lightness() < 100 ? Qt::white : Qt::black);
    label_DriverStatus_->setPalette(palette);
    label_DriverStatus_->setAutoFillBackground(true);
    label_DriverStatus_->setText(look.text);
    set_.report(label_DriverStatus_->objectName(), look.text);
}

}  // namespace soltara
