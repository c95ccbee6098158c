// The data module of the exchange-file tests.
#include "exchange_fixture_support.h"

#include <fstream>
#include <iterator>

#include "maintenance_fixture_support.h"

namespace qb::test {

ExchangeFixture::ExchangeFixture()
{
    // Sends the data module's progress lines into the recorded sink, so logTexts sees every line
    // logged after construction.
    dm->ProgressListBox = &log;
}

std::vector<std::string> ExchangeFixture::logTexts() const
{
    // The dated prefix is rebuilt from this fixture's clock, so lines only count as new entries
    // while the clock shows the time they were logged.
    return progressTexts(log, clock);
}

std::filesystem::path ExchangeFixture::writeFile(const std::string &name, const std::string &bytes)
{
    const std::filesystem::path file = dir / name;
    // Binary mode writes the bytes as given, so CR, LF and NUL reach the file exactly; the
    // temporary stream is flushed and closed before the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string ExchangeFixture::listsAndStocks()
{
    return rows("SELECT * FROM PFOList ORDER BY PFOINDEX") + "\n"
           + rows("SELECT * FROM mainPFO ORDER BY ABBREVPFO");
}

std::string fileText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads every byte, line ends included, so exported CRLF endings can be compared exactly.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qb::test
