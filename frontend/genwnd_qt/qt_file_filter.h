// Conversion of the toolkit's file-type filter list into Qt's filter string.
#pragma once

#include <QString>

// filters is a sequence of zero-terminated strings ended by an empty one:
// descriptions, each followed by its pattern list (which starts with '*').
// The descriptions are kept without their commas and joined with ";;"; the
// pattern lists are dropped. Null gives the empty string.
QString convertFilterList(const char *filters);
