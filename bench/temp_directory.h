// A new temporary directory for a benchmark's files, removed with everything in it when the object
// goes: the tests' own.
#pragma once

#include "../tests/temp_dir.h"

namespace qb::bench {

using TempDirectory = test::TempDir;

} // namespace qb::bench
