// Auto tuning against the virtual device's tuning, the whole program driven by its passes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/device_services.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "tuning/auto_tuning_module.h"

namespace soltara {
namespace {

using tuning::AutoTuning;

constexpr std::uint32_t kOutputEnable = 0x00020002;
constexpr std::uint32_t kInputSelection = 0x00020000;

TEST(AutoTuningProgress, IsTruncatedAndLimitedToTheBar)
{
    const struct
    {
        float device;
        int shown;
    } cases[] = {
        {100.7f, 100}, {-3.2f, 0}, {42.9f, 42}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AutoTuning::progressValue(c.device), c.shown) << c.device;
    }
}

class AutoTuningE2e : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.timeScale = 0.01;
        device = startDevice(options);
        // A tuning needs the output on ("Static ON") and the temperature controller selected.
        EXPECT_TRUE(device->setParameterValue(kOutputEnable, 1, 1));
        EXPECT_TRUE(device->setParameterValue(kInputSelection, 1, 2));
        load({QStringLiteral("/IP"), test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
    }

    QString text(const char* label) const { return f.get<QLabel>(label)->text(); }
    bool readConfigPending() const { return f.form->pendingActions().gbButton_ReadConfig_Clicked; }

    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_F(AutoTuningE2e, StatusChangesRaiseReadConfigOnceWhenARunEnds)
{
    const struct
    {
        int from;
        int to;
        bool raises;
    } cases[] = {{3, 4, true}, {1, 10, true}, {2, 0, true}, {4, 0, false}, {0, 10, false}, {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        device->forceTuningStatus(c.from);
        pass();
        f.form->pendingActions().gbButton_ReadConfig_Clicked = false;
        device->forceTuningStatus(c.to);
        // Read Config is consumed in the pass after the one that raised it.
        f.form->deviceServices().autoTuning().autoTuning().AutoTune_Run();
        EXPECT_EQ(readConfigPending(), c.raises);
        f.form->pendingActions().gbButton_ReadConfig_Clicked = false;
        f.form->deviceServices().autoTuning().autoTuning().AutoTune_Run();
        EXPECT_FALSE(readConfigPending()) << "once";
    }

    device->forceTuningStatus(4);
    pass();
    EXPECT_EQ(text("label_AutoTune_Status"), "Success. Tuning Complete!");
    device->forceTuningStatus(7);
    pass();
    EXPECT_EQ(text("label_AutoTune_Status"), "Success. Tuning Complete!") << "status 7 leaves the text";

    device->forceTuningProgress(42.9f);
    pass();
    EXPECT_EQ(f.get<QProgressBar>("progressBar_AutoTune")->value(), 42);
}

TEST_F(AutoTuningE2e, ARunEndsInSuccessAndTheCopyWritesTheRecommendedValues)
{
    f.get<QPushButton>("button_AutoTune_Tuning_Start")->click();
    // A pass reads the progress before the status: the run may end between the two reads, and the
    // bar reaches 100 one pass after the status says so.
    ASSERT_TRUE(f.passUntil([this] {
        return text("label_AutoTune_Status") == "Success. Tuning Complete!" &&
               f.get<QProgressBar>("progressBar_AutoTune")->value() == 100;
    })) << text("label_AutoTune_Status").toStdString();
    EXPECT_EQ(text("label_ATune_Hint"), "") << "output on, temperature controller: no hint";
    EXPECT_EQ(device->tuningModel(), 0) << "Fast Model";
    const auto& results = f.form->deviceServices().autoTuning().autoTuning().results();
    const float kp = results[4];
    const float ti = results[5];
    ASSERT_GT(kp, 0.0f);

    // The fast PID set with the recommended ramp, without the damping.
    f.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->setChecked(false);
    f.get<QCheckBox>("checkBox_AutoTune_UseRamp")->setChecked(true);
    f.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->setChecked(false);
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_D_PT1")->clear();
    device->clearRequestLog();
    f.get<QPushButton>("button_AutoTune_Copy")->click();
    pass();  // the copy, which raises Write Config
    EXPECT_TRUE(f.form->pendingActions().gbButton_WriteConfig_Clicked);
    EXPECT_TRUE(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_D_PT1")->text().isEmpty()) << "damping not wanted";
    pass();  // the write
    EXPECT_FALSE(f.form->pendingActions().gbButton_WriteConfig_Clicked);
    EXPECT_NEAR(device->parameterValue(0x0002001B).value_or(-1), static_cast<double>(kp), 1e-3 * kp) << "Kp";
    EXPECT_NEAR(device->parameterValue(0x0002001D).value_or(-1), static_cast<double>(ti), 1e-3 * ti) << "Ti";
    // The labels then show what the device holds now.
    QString shownKp;
    ASSERT_TRUE(f.passUntil([&] {
        shownKp = text("label_PAR_TEMP1_REGUL_KP");
        return std::abs(numfmt::parseRegional(shownKp).value_or(-1) - static_cast<double>(kp)) < 1e-2 * kp;
    })) << shownKp.toStdString()
        << " vs " << kp;
}

TEST_F(AutoTuningE2e, TheSlowPiCopyZeroesTd)
{
    device->forceTuningStatus(4);
    pass();
    f.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->setChecked(true);
    f.get<QCheckBox>("checkBox_AutoTune_UseRamp")->setChecked(false);
    f.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->setChecked(false);
    for (const char* box : {"textBox_PAR_TEMP1_NOM_RAMP_S2", "textBox_PAR_TEMP1_NOM_RAMP_T"}) {
        f.get<QLineEdit>(box)->setText("keep");
    }
    f.form->pendingActions().gbButton_ATune_CopyValues = true;
    f.form->deviceServices().autoTuning().autoTuning().AutoTune_Run();
    const auto& results = f.form->deviceServices().autoTuning().autoTuning().results();
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_TD")->text(), "0");
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_KP")->text(), numfmt::formatGeneralFloat(results[7]));
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_TI")->text(), numfmt::formatGeneralFloat(results[8]));
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_NOM_RAMP_S2")->text(), "keep")
        << "recommended ramp unchecked";
    EXPECT_TRUE(f.form->pendingActions().gbButton_WriteConfig_Clicked);
}

TEST_F(AutoTuningE2e, TheRemoteCommandRunsATuning)
{
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    EXPECT_EQ(station.ask(">Auto Tuning|Start|Medium Model\r"), ">Error value not available\r\n");
    EXPECT_EQ(station.ask(">Auto Tuning|Frobnicate\r"), ">Error Field 1 Parameter not supported\r\n");
    EXPECT_TRUE(station.ask(">Auto Tuning\r").startsWith(">ERROR Exception: "));
    EXPECT_EQ(device->tuningStarts(), 0) << "nothing started";

    EXPECT_EQ(station.ask(">Auto Tuning|Start|Slow Model\r"), ">OK\r\n");
    QByteArray status;
    ASSERT_TRUE(f.passUntil([&] {
        status = station.ask(">Auto Tuning|Get Status\r");
        return status.startsWith(">Success. Tuning Complete!|100|");
    })) << status.toStdString();
    EXPECT_EQ(device->tuningModel(), 1);
    const QList<QByteArray> values = station.ask(">Auto Tuning|Get Results\r").trimmed().mid(1).split('|');
    ASSERT_EQ(values.size(), 12);
    EXPECT_EQ(
        values[4],
        numfmt::formatGeneralFloat(f.form->deviceServices().autoTuning().autoTuning().results()[4]).toUtf8());

    EXPECT_EQ(station.ask(">Auto Tuning|Copy Results\r"), ">OK\r\n");
    EXPECT_EQ(station.ask(">Is Connected\r"), ">OK\r\n") << "the write ran in the pass after the copy";
    EXPECT_FALSE(f.form->pendingActions().gbButton_WriteConfig_Clicked);

    EXPECT_EQ(station.ask(">Auto Tuning|Start|Fast Model<Auto Tuning|Cancel\r"), ">OK<OK\r\n");
    ASSERT_TRUE(f.passUntil([&] { return device->tuningStatus() == 0; }));
}

}  // namespace
}  // namespace soltara
