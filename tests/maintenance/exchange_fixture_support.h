// A running data module for the tests of the archive, the CSV files and the version-1 imports: its
// progress lines recorded, files written from bytes, and the lists and stocks read back as text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/module_fixture_support.h"
#include "platform/progress_sink.h"

namespace qb::test {

class ExchangeFixture : public ModuleFixture
{
public:
    ExchangeFixture();

    // The data module's progress lines so far, without the date and time in front and each whole again
    // (the data module cuts them at 60 characters).
    std::vector<std::string> logTexts() const;
    // The file of the name in the test directory, holding the bytes.
    std::filesystem::path writeFile(const std::string &name, const std::string &bytes);
    // Every row of the service list and the main stock list.
    std::string listsAndStocks();

    RecordingProgressSink log;
};

std::string fileText(const std::filesystem::path &file);

} // namespace qb::test
