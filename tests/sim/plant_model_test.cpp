/*
 * Steps a simulated plant through time and checks the values it leaves in a parameter store.
 * Settings go into the store, the plant advances by a number of seconds, and the results are read
 * back from the same store. The plant keeps its state between steps, so later expectations in a
 * test build on the time already stepped.
 */
#include <gtest/gtest.h>

#include "sim/device_parameters.h"
#include "sim/plant_model.h"

using namespace soltara::sim;

namespace {

class PlantModelTest : public ::testing::Test
{
protected:
    PlantModelTest() : store(deviceParameterDefinitions(DeviceIdentity{})), plant(store) {}

    double value(std::uint32_t id, std::uint8_t instance = 1)
    {
        return store.value(serviceKey(id, instance));
    }
    void set(std::uint32_t id, double v, std::uint8_t instance = 1)
    {
        store.setValue(serviceKey(id, instance), v);
    }

    // Must stay above plant, whose constructor takes it: members are initialised in this order.
    ParameterStore store;
    PlantModel plant;
};

}  // namespace

TEST_F(PlantModelTest, TemperatureControllerSettlesAtTheTarget)
{
    set(pid::kTargetTemperature, 15.0);
    plant.step(60);
    EXPECT_NEAR(value(pid::kObjectTemperature), 25.0, 0.01);  // output off: object at the sink temperature
    EXPECT_EQ(value(pid::kStabilityState), 0.0);

    set(pid::kOutputEnable, 1);
    // Two seconds start the cooling but do not finish it, hence state 1; the 600 s below reach
    // state 2.
    plant.step(2);
    EXPECT_GT(value(pid::kActualCurrent), 0.0);  // cooling polarity: positive current cools
    EXPECT_GT(value(pid::kControlVariable), -100.1);
    EXPECT_LT(value(pid::kObjectTemperature), 25.0);
    EXPECT_EQ(value(pid::kStabilityState), 1.0);

    plant.step(600);
    EXPECT_NEAR(value(pid::kObjectTemperature), 15.0, 0.1);
    EXPECT_EQ(value(pid::kRampNominalTemperature), 15.0);
    EXPECT_EQ(value(pid::kStabilityState), 2.0);
    EXPECT_NEAR(value(pid::kActualVoltage), value(pid::kActualCurrent) * PlantModel::kPeltierResistance,
                1e-3);
    EXPECT_GT(value(pid::kObjectResistance), 10000.0);  // NTC: colder is more resistance
}

TEST_F(PlantModelTest, StaticCurrentFollowsTheSetCurrentWithinTheLimit)
{
    set(pid::kOutputMode, 0);
    set(pid::kOutputEnable, 1);
    set(pid::kSetCurrent, 5.0);
    set(pid::kCurrentLimit, 1.5);
    // The limit wins: 5.0 is set, 1.5 flows.
    plant.step(1);
    EXPECT_NEAR(value(pid::kActualCurrent), 1.5, 1e-6);
    set(pid::kPeltierPolarity, 1);
    set(pid::kSetCurrent, 0.5);
    plant.step(200);
    EXPECT_NEAR(value(pid::kObjectTemperature), 25.0 + 0.5 * PlantModel::kSinkToObjectGain, 0.1);
}

TEST_F(PlantModelTest, LaserFollowsTheDriverSettingsAndTheErrorStopsEverything)
{
    set(pid::kLaserPowerPercent, 50.0, 1);
    set(pid::kLaserPowerPercent, 100.0, 3);
    set(pid::kLaserDigitalEnable, 1, 1);
    // 360 s are the 0.1 h expected of the hour meter. Instance 3 has a power setting but is not
    // enabled yet, so it adds nothing.
    plant.step(360);
    EXPECT_EQ(value(pid::kLaserEnableStatus), 1.0);
    EXPECT_NEAR(value(pid::kLaserCurrent), 0.6, 1e-6);
    EXPECT_NEAR(value(pid::kLaserPower), 2.4, 1e-5);
    EXPECT_NEAR(value(pid::kHourMeter), 0.1, 1e-4);

    set(pid::kLaserDigitalEnable, 1, 3);
    set(pid::kLaserPowerLimit, 4.0);
    plant.step(0.1);
    EXPECT_NEAR(value(pid::kLaserPower), 4.0, 1e-5);  // held at the power limit

    set(pid::kOutputEnable, 1);
    set(pid::kErrorNumber, 185);
    // The error number overrides both enables, which stay set in the store. The two 0.1 s steps
    // add less than 0.0001 h, within the tolerance.
    plant.step(0.1);
    EXPECT_EQ(value(pid::kLaserEnableStatus), 0.0);
    EXPECT_EQ(value(pid::kActualCurrent), 0.0);
    EXPECT_NEAR(value(pid::kHourMeter), 0.1, 1e-4);
}
