#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QLocale>

#include "../app/test_support.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "sim/virtual_device.h"

namespace soltara::test {

/// The whole program, unattended, beside virtual devices started on demand; English number format.
class ProgramFixture : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<sim::VirtualDevice> startDevice(sim::DeviceOptions options)
    {
        options.initMs = 0;
        auto device = std::make_unique<sim::VirtualDevice>(options);
        QString error;
        EXPECT_TRUE(device->start(&error)) << error.toStdString();
        return device;
    }

    /// Starts the program with these arguments, without message boxes and USB waits.
    void load(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("/opt/soltara/soltara-service"));
        arguments << QStringLiteral("/Unattended") << QStringLiteral("/NoUSBDelay");
        f.form->Form1_Load(arguments);
        f.form->messagePolicy().standardError = nullptr;
    }

    /// One service pass, with the event loop's work before it.
    void pass()
    {
        QCoreApplication::processEvents();
        f.form->serviceCycle().CommunicationManagement();
    }

    bool serviceRuns() const { return f.form->deviceLink().gbServiceComOK; }

    FormFixture f;
};

}  // namespace soltara::test
