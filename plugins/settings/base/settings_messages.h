// Warnings of settings plug-ins, written through the sequence data's
// progress callback when it has one.
#pragma once

namespace LUtils {

class LumoSequenceData;

// Writes text (used as an argument, never as a format) as a warning.
void settingsWarning(LumoSequenceData *sdata, const char *text);

} // namespace LUtils
