// The data module of the exchange-file tests.
#include "exchange_fixture_support.h"

#include <fstream>
#include <iterator>

namespace qb::test {

ExchangeFixture::ExchangeFixture()
{
    dm->ProgressListBox = &log;
}

std::vector<std::string> ExchangeFixture::logTexts() const
{
    const std::string dated = datedLine(clock, LocaleFormat{}, "");
    std::vector<std::string> texts;
    for (const std::string &line : log.lines) {
        if (line.starts_with(dated))
            texts.push_back(line.substr(dated.size()));
        else if (!texts.empty())
            texts.back() += line; // the rest of a line cut at 60 characters
    }
    return texts;
}

std::filesystem::path ExchangeFixture::writeFile(const std::string &name, const std::string &bytes)
{
    const std::filesystem::path file = dir / name;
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
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qb::test
