// The library descriptor of lumo_Settings: its types are built from this one
// list, in this order, so enumeration visits them last built first.
#include "plugins/settings/Settings/settings_camera.h"
#include "plugins/settings/Settings/settings_environment.h"
#include "plugins/settings/Settings/settings_output.h"
#include "plugins/settings/Settings/settings_units.h"

using namespace LUtils;

LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", SettingsCameraDesc, SettingsCameraDofDesc,
                    SettingsEnvironmentDesc, SettingsOutputDesc, SettingsUnitsInfoDesc);
