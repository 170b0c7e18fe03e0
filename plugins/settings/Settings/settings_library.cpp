// The library descriptor of lumo_Settings: its types are built from this one
// list, in this order, so enumeration visits them last built first.
#include "plugins/settings/Settings/settings_camera.h"
#include "plugins/settings/Settings/settings_color_mapping.h"
#include "plugins/settings/Settings/settings_environment.h"
#include "plugins/settings/Settings/settings_gi.h"
#include "plugins/settings/Settings/settings_gi_caches.h"
#include "plugins/settings/Settings/settings_output.h"
#include "plugins/settings/Settings/settings_regions.h"
#include "plugins/settings/Settings/settings_render_options.h"
#include "plugins/settings/Settings/settings_sampling.h"
#include "plugins/settings/Settings/settings_units.h"

using namespace LUtils;

// Registers the settings plugins as one library from a name, a description and a list of
// descriptor types. A settings class joins the library by having its descriptor in this list;
// including its header is not enough. The using-directive above lets the entries be written
// without LUtils::, so it has to stay ahead of the macro. Inserting or moving an entry shifts the
// build order of those after it.
LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", SettingsCameraDesc, SettingsCameraDofDesc, SettingsCausticsDesc,
                    SettingsColorMappingDesc, SettingsDefaultDisplacementDesc, SettingsEnvironmentDesc, SettingsGIDesc,
                    SettingsImageSamplerDesc, SettingsIrradianceMapDesc, SettingsLightCacheDesc, SettingsMotionBlurDesc,
                    SettingsOptionsDesc, SettingsOutputDesc, SettingsPhotonMapDesc, SettingsDMCGIDesc,
                    SettingsDMCSamplerDesc, SettingsRaycasterDesc, SettingsRegionsGeneratorDesc, SettingsUnitsInfoDesc);
