#pragma once

// The whole program as the benchmarks run it: the window on the offscreen platform, started
// unattended on a virtual device, with its settings in a temporary folder.

#include <memory>

#include <QString>
#include <QStringList>

#include "app/form1.h"
#include "app/message_policy.h"
#include "link/usb_link.h"
#include "sim/virtual_device.h"

namespace soltara::bench {

/// The settings file the program started by the functions below uses in `folder`.
inline QString settingsFile(const QString& folder)
{
    return folder + QStringLiteral("/soltara-service.conf");
}

/// Builds the window and starts it with `arguments` (the link's among them); the settings file goes
/// into `folder`.
inline std::unique_ptr<Form1> startProgramWith(const QString& folder, QStringList arguments)
{
    Form1Settings settings;
    settings.settingsFile = settingsFile(folder);
    settings.passPhraseIterations = 64;
    settings.serialPorts = std::make_unique<link::FixedPortList>(QStringList{});
    auto form = std::make_unique<Form1>(std::move(settings));
    arguments.prepend(QStringLiteral("soltara-service"));
    arguments << QStringLiteral("/Unattended");
    form->Form1_Load(arguments);
    form->messagePolicy().standardError = nullptr;
    return form;
}

/// Builds the window and starts it on `device`'s TCP port with `arguments` added.
inline std::unique_ptr<Form1> startProgram(const QString& folder, const sim::VirtualDevice& device,
                                           QStringList arguments = {})
{
    arguments.prepend(QStringLiteral("127.0.0.1:%1").arg(device.tcpPort()));
    arguments.prepend(QStringLiteral("/IP"));
    return startProgramWith(folder, std::move(arguments));
}

}  // namespace soltara::bench
