#pragma once

#include <QWidget>

// One builder per tab page. Each returns the page with every control named; the window puts the
// pages into its tab controls and the access level decides which of them are shown.
namespace soltara::pages {

QWidget* buildMainPage();                // tabPage_Main
QWidget* buildMonitorPage();             // tabPage_Monitor
QWidget* buildChartPage();               // tabPage_Chart
QWidget* buildFastChartPage();           // tabPage_FastChart
QWidget* buildOperationPage();           // tabPage_Settings
QWidget* buildTemperatureControlPage();  // tabPage_Temp_PID
QWidget* buildObjectTemperaturePage();   // tabPage_TemperatureObject
QWidget* buildSinkTemperaturePage();     // tabPage_TemperatureSink
QWidget* buildAutoTuningPage();          // tabPage_AutoTuning
QWidget* buildMaintenancePage();         // tabPage_Maintenance
QWidget* buildAdvancedPage();            // tabPage_Advanced with tabControl_Expert
QWidget* buildLddPage();                 // tabPage_LDD
QWidget* buildVexaPage();                // tabPage_VEXA
QWidget* buildControlPage();             // tabPage_Control
QWidget* buildDebugPage();               // tabPage_Debug

/// The strip below the tab control: status line, connection, device state, login, config buttons.
QWidget* buildStatusStrip();

}  // namespace soltara::pages
