// The feature modules fill every slot the program needs, and an empty one is named at start-up.
#include <gtest/gtest.h>

#include "app/device_services.h"
#include "app/service_cycle.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

template <class Table>
std::string failureOf(const Table& table)
{
    try {
        table.requireComplete();
    } catch (const MissingSlotError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ModuleWiring, EveryRequiredSlotIsFilledAndAnEmptyOneIsNamed)
{
    test::Program f;  // built, not started: the start-up check has not run
    feature::ServiceTasks tasks = f.form->serviceCycle().tasks;
    feature::StartupHooks hooks = f.form->hooks;
    EXPECT_EQ(failureOf(tasks), "no failure");
    EXPECT_EQ(failureOf(hooks), "no failure");

    tasks.WritePending = nullptr;
    tasks.Send_vexapar_FileString = nullptr;
    EXPECT_EQ(failureOf(tasks), "service task not installed: WritePending, Send_vexapar_FileString");

    hooks.UpdateUniqueId = nullptr;
    EXPECT_EQ(failureOf(hooks), "start-up hook not installed: UpdateUniqueId");

    // The program's start refuses an empty slot, with its name.
    f.form->hooks.AutoTune_NewConnection = nullptr;
    try {
        f.start({});
        ADD_FAILURE() << "started with an empty slot";
    } catch (const MissingSlotError& error) {
        EXPECT_STREQ(error.what(), "start-up hook not installed: AutoTune_NewConnection");
    }
}

TEST(ModuleWiring, ModulesRegisterTheirCommandsOnce)
{
    test::Program f;
    auto& dispatcher = f.form->deviceServices().commandDispatcher();
    // Every remote command of the modules is registered once the window exists.
    for (const char* name : {"Import Config", "Write Config", "Is Connected", "Set Parameter",
                             "Get Parameter", "Read VexaComParameter", "IsFlashReady"}) {
        EXPECT_TRUE(dispatcher.contains(QLatin1String(name))) << name;
    }
    EXPECT_THROW(dispatcher.add(QStringLiteral("Get Parameter"), [](const QStringList&) {}),
                 feature::DuplicateCommandError);
}

}  // namespace
}  // namespace soltara

namespace soltara {
namespace {

TEST(ModuleWiring, TheWindowSettingsShortenTheLinksWaitClasses)
{
    test::Program f(64, [](Form1Settings& settings) {
        settings.waitClasses[link::STimeout::Long] = {20, 50};
    });
    f.form->Form1_Load({QStringLiteral("p")});
    auto& deviceLink = f.form->deviceLink();
    deviceLink.CommSetTimeout(link::STimeout::Long);
    EXPECT_EQ(deviceLink.FTDI_QueryTimeout(), 20u);
    EXPECT_EQ(deviceLink.ETH_QueryTimeout(), 50u);
    deviceLink.CommSetTimeout(link::STimeout::Normal);
    EXPECT_EQ(deviceLink.FTDI_QueryTimeout(), 300u) << "the other classes keep their defaults";
}

}  // namespace
}  // namespace soltara
