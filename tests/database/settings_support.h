// The settings tests' helper: a settings store broken behind the back of its readers and writers.
#pragma once

#include <filesystem>

#include "analysis/technique_parameters_support.h"

namespace qb::test {

// Drops the settings store's tables behind the back of any Registry open on the file, so that its every
// read and write fails.
void breakSettingsStore(const std::filesystem::path &file);

} // namespace qb::test
