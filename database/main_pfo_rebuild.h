// The rebuild of the main stock list in the current layout (the version 4 upgrade): every row is kept,
// every column both layouts share is carried by name, the ten columns a rebuild does not carry start
// empty. All or nothing: on any failure mainPFO stays as it was.
#pragma once

#include "platform/database.h"
#include "platform/progress_sink.h"

namespace qb {

// Regenerates mainPFO's indexes, then rebuilds it through the scratch table "TempmainPFO" in one
// transaction; steps progress's bar once per row in each of its two passes when given. Throws on
// failure.
void rebuildMainPfo(Database &db, ProgressSink *progress);

} // namespace qb
