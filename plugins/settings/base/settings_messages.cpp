// Settings warnings through the progress callback.
#include "plugins/settings/base/settings_messages.h"

#include "lumo/sequence_data.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

void settingsWarning(LumoSequenceData *sdata, const char *text) {
  if (sdata && sdata->progress) sdata->progress->msgWarning("%s", text);
}

} // namespace LUtils
