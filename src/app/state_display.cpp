#include "app/state_display.h"

#include <QLabel>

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

StateDisplay::StateDisplay(QLabel* label_DriverStatus, const link::DeviceLink& link)
    : label_DriverStatus_(label_DriverStatus), link_(link)
{}

void StateDisplay::SetStateInfo()
{
    if (!link_.gbServiceComOK() && !link_.gbBootloaderComOK()) {
        show(255);
        return;
    }
    if (!GetDeviceStatus) {
        return;
    }
    if (const auto code = GetDeviceStatus()) {
        show(*code);
    }
}

void StateDisplay::show(int code)
{
    const DeviceStateLook look = lookForState(code);
    QPalette palette = label_DriverStatus_->palette();
    palette.setColor(QPalette::Window, look.background);
    // Text stays readable on the dark backgrounds.
    palette.setColor(QPalette::WindowText, look.background.lightness() < 100 ? Qt::white : Qt::black);
    label_DriverStatus_->setPalette(palette);
    label_DriverStatus_->setAutoFillBackground(true);
    label_DriverStatus_->setText(look.text);
    label_DriverStatus_->setProperty("tag", look.text);
}

}  // namespace soltara
