// The feature modules add every step the program runs, and a missing or stray one is named at start-up.
#include <gtest/gtest.h>

#include "app/device_services.h"
#include "app/service_cycle.h"
#include "app/step_tables.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

std::string failureOf(const feature::Steps& steps)
{
    try {
        steps.requireExactly(allSteps());
    } catch (const feature::MissingStepError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ModuleWiring, EveryStepIsAddedAndAMissingOrStrayOneIsNamed)
{
    test::Program f;  // built, not started: the start-up check has not run
    EXPECT_EQ(failureOf(f.form->steps()), "no failure");

    feature::Steps steps = f.form->steps();
    steps.replace("WritePending", nullptr);
    steps.replace("Send_vexapar_FileString", nullptr);
    steps.add("LUT_Runs", [] {});  // a name the program never runs
    EXPECT_EQ(failureOf(steps),
              "step not added: WritePending, Send_vexapar_FileString; step added but never run: LUT_Runs");
    EXPECT_THROW(steps.add("LUT_Run", [] {}), std::logic_error) << "two features under one name";

    // The program's start refuses a missing step, with its name.
    f.form->steps().replace("AutoTune_NewConnection", nullptr);
    try {
        f.start({});
        ADD_FAILURE() << "started with a step missing";
    } catch (const feature::MissingStepError& error) {
        EXPECT_STREQ(error.what(), "step not added: AutoTune_NewConnection");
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
