// Reading reply scripts into a reply stream, and writing its pieces.
#include "replies/reply_script.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/day_number.h"

namespace qb::replies {

namespace {

// One line's words; a quoted word keeps its decoded bytes.
struct Word
{
    // A quoted word keeps the bytes after escapes are decoded, not the text as it was written.
    std::string text;
    bool quoted = false;
};

// Returns -1 for any character that is not a hex digit, in either case.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    // '\r' counts as a blank, so a line ending in CRLF reads like one ending in LF.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words; a '#' at the start of a word and before a blank (or the end) ends it.
std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            return words;
        // A '#' that starts a word but is followed by more characters stays a word, so "#123"
        // reaches date() as a day number.
        if (line[i] == '#' && (i + 1 == line.size() || isBlank(line[i + 1])))
            return words;
        Word word;
        // An unquoted word runs to the next blank, and any quotes inside it are kept as they are.
        if (line[i] != '"') {
            while (i < line.size() && !isBlank(line[i]))
                word.text += line[i++];
            words.push_back(std::move(word));
            continue;
        }
        word.quoted = true;
        for (++i;; ++i) {
            if (i == line.size())
                throw ScriptError("a text without its closing quote");
            const char c = line[i];
            if (c == '"')
                break;
            if (c != '\\') {
                word.text += c;
                continue;
            }
            if (++i == line.size())
                throw ScriptError("a text without its closing quote");
            if (line[i] == '"' || line[i] == '\\') {
                word.text += line[i];
            } else if (line[i] == 'x' && i + 2 < line.size() && hexDigit(line[i + 1]) >= 0
                       && hexDigit(line[i + 2]) >= 0) {
                // For example, \x4A gives 4 * 16 + 10 = 74.
                word.text += static_cast<char>(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2]));
                i += 2;
            } else {
                throw ScriptError("an escape other than \\\", \\\\ or \\xHH");
            }
        }
        // This steps over the closing quote. A word may follow it with no blank, so "a"b gives two
        // words.
        ++i;
        words.push_back(std::move(word));
    }
}

template<class T>
T integer(const Word &word, long long lowest, long long highest, const char *what)
{
    long long value = 0;
    const char *end = word.text.data() + word.text.size();
    const auto [at, error] = std::from_chars(word.text.data(), end, value);
    // A quoted word, trailing characters or a value outside [lowest, highest] are all rejected.
    // For example, "33" fails for a group, whose range is 1 to 32.
    if (word.quoted || error != std::errc() || at != end || value < lowest || value > highest)
        throw ScriptError(std::string("not ") + what + ": " + word.text);
    return static_cast<T>(value);
}

std::uint32_t hex8(const Word &word)
{
    std::uint32_t value = 0;
    const char *end = word.text.data() + word.text.size();
    // from_chars in base 16 takes no "0x", so "0x1" stops at 'x' and is rejected. More than eight
    // digits fail even when they are leading zeros.
    const auto [at, error] = std::from_chars(word.text.data(), end, value, 16);
    if (word.quoted || word.text.empty() || word.text.size() > 8 || error != std::errc()
        || at != end)
        throw ScriptError("not up to eight hex digits: " + word.text);
    return value;
}

float number(std::string_view text)
{
    // The "0x" form must be exactly 10 characters. Its bits are used as they stand, so a NaN's
    // payload survives a round trip.
    if (text.starts_with("0x")) {
        std::uint32_t bits = 0;
        const auto [at, error] = std::from_chars(text.data() + 2,
                                                 text.data() + text.size(),
                                                 bits,
                                                 16);
        if (text.size() != 10 || error != std::errc() || at != text.data() + text.size())
            throw ScriptError("not a float's eight hex digits: " + std::string(text));
        return std::bit_cast<float>(bits);
    }
    float value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || at != text.data() + text.size())
        throw ScriptError("not a number: " + std::string(text));
    return value;
}

float number(const Word &word)
{
    if (word.quoted)
        throw ScriptError("not a number: \"" + word.text + "\"");
    return number(word.text);
}

float date(const Word &word)
{
    // "#" and a number give the day number directly, which lets a fractional or out-of-range date
    // be written.
    if (!word.quoted && word.text.starts_with('#'))
        return number(std::string_view(word.text).substr(1));
    const std::optional<DayNumber> day = word.quoted ? std::nullopt : parseYyyymmdd(word.text);
    if (!day)
        throw ScriptError("not a date (yyyymmdd or #day number): " + word.text);
    return static_cast<float>(*day);
}

const std::string &text(const Word &word)
{
    if (!word.quoted)
        throw ScriptError("not a quoted text: " + word.text);
    return word.text;
}

// Every word after the item name must be an even run of hex digits. For example, "0A1b" gives the
// bytes 0x0A and 0x1B.
std::vector<std::uint8_t> hexBytes(const std::vector<Word> &words)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t w = 1; w < words.size(); ++w) {
        const std::string &digits = words[w].text;
        if (words[w].quoted || digits.size() % 2 != 0)
            throw ScriptError("not hex bytes: " + digits);
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
            if (high < 0 || low < 0)
                throw ScriptError("not hex bytes: " + digits);
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
    }
    return bytes;
}

// Writes the items in their order, adding the closing bytes where the next item needs them.
class ScriptWriter
{
public:
    void line(const std::vector<Word> &words);
    ReplyBuilder finish();

private:
    // Header moves from None to Version. It then goes to Account for a non-zero account and later
    // to Complete, or to Message for account 0, which waits for the message.
    enum class Header { None, Version, Account, Complete, Message };
    // Part moves from Catalogue to Prices, or to Ended after a message.
    enum class Part { Catalogue, Prices, Ended };

    void expect(std::size_t count, const std::vector<Word> &words, const char *form) const
    {
        if (words.size() != count)
            throw ScriptError(std::string("expected ") + form);
    }
    // The items before this one written: a service's fixed fields, an entry with its days.
    void flush();
    // The header complete (reserved 0 unless given) before the catalogue or the prices.
    void completeHeader();
    void closeStockList();
    void closeCatalogue();
    void closeSection();

    ReplyBuilder builder_;
    Header header_ = Header::None;
    Part part_ = Part::Catalogue;
    bool stockListOpen_ = false;
    bool sectionOpen_ = false;
    // This is set by each item line and cleared by a day line. finish() adds no closing bytes
    // while it is set.
    bool endsWithRaw_ = false;

    struct PendingService
    {
        std::string code, description;
        std::int8_t number = 0;
        std::array<std::string, kGroupCount> groups;
        float received = 0;
    };
    // A service is held back so that its group lines can fill in the names. The builder then
    // writes it with all 32 names at once.
    std::optional<PendingService> service_;
    struct PendingEntry
    {
        std::string abbrev;
        std::optional<std::uint8_t> count;
        std::vector<DayRecord> days;
    };
    // An entry is held back until its last day line, because the count and any splitting need all
    // of its days.
    std::optional<PendingEntry> entry_;
};

void ScriptWriter::flush()
{
    if (service_) {
        builder_.service(service_->code,
                         service_->number,
                         service_->description,
                         service_->groups,
                         service_->received);
        service_.reset();
    }
    if (entry_) {
        // A given count goes out through entry() as one entry, whatever the number of days.
        // Without a count, prices() may split the days over several entries.
        if (entry_->count)
            builder_.entry(entry_->abbrev, *entry_->count, entry_->days);
        else
            builder_.prices(entry_->abbrev, entry_->days);
        entry_.reset();
    }
}

// An account that has no reserved line gets a zero reserved word here. A header still at None,
// Version or Message makes the line throw.
void ScriptWriter::completeHeader()
{
    if (header_ == Header::Account) {
        builder_.reserved(0);
        header_ = Header::Complete;
    }
    if (header_ != Header::Complete)
        throw ScriptError("the header (version, then a non-zero account) comes first");
}

void ScriptWriter::closeStockList()
{
    if (stockListOpen_)
        builder_.endStockList();
    stockListOpen_ = false;
}

// The catalogue closes only once, and after that part_ is Prices. A message reply is at Ended and
// gets no catalogue end.
void ScriptWriter::closeCatalogue()
{
    if (part_ != Part::Catalogue)
        return;
    closeStockList();
    builder_.endCatalogue();
    part_ = Part::Prices;
}

void ScriptWriter::closeSection()
{
    if (sectionOpen_)
        builder_.endPriceSection();
    sectionOpen_ = false;
}

void ScriptWriter::line(const std::vector<Word> &words)
{
    if (words.empty())
        return;
    const std::string &item = words[0].text;
    // Day and group lines come before flush() because they add to the pending entry or service.
    if (item == "day") {
        expect(7, words, "day DATE OPEN CLOSE LOW HIGH VOLUME");
        if (!entry_)
            throw ScriptError("a day outside an entry");
        entry_->days.push_back({date(words[1]),
                                number(words[2]),
                                number(words[3]),
                                number(words[4]),
                                number(words[5]),
                                integer<std::int32_t>(words[6], INT32_MIN, INT32_MAX, "a volume")});
        endsWithRaw_ = false;
        return;
    }
    if (item == "group") {
        expect(3, words, "group I \"NAME\"");
        if (!service_)
            throw ScriptError("a group name outside a service");
        // Group numbers 1 to 32 become indices 0 to 31, and a repeated number replaces the earlier
        // name.
        service_->groups[integer<std::size_t>(words[1], 1, kGroupCount, "a group 1..32") - 1] = text(
            words[2]);
        return;
    }
    // Every other line first writes any pending service or entry, so its bytes come before this
    // line's.
    flush();
    // The reserved word, unless given, goes out with whatever follows the account.
    if (header_ == Header::Account && item != "reserved")
        completeHeader();
    // This is set before the item is handled, so a raw line ends a script with raw bytes even
    // after a header.
    endsWithRaw_ = item == "raw";
    if (item == "raw") {
        builder_.raw(hexBytes(words));
    } else if (item == "version") {
        expect(2, words, "version N");
        if (header_ != Header::None)
            throw ScriptError("a second version");
        builder_.version(integer<std::uint8_t>(words[1], 0, 255, "a byte"));
        header_ = Header::Version;
    } else if (item == "account") {
        expect(2, words, "account N");
        if (header_ != Header::Version)
            throw ScriptError("an account not right after the version");
        const auto account = integer<std::int32_t>(words[1], INT32_MIN, INT32_MAX, "an account");
        builder_.account(account);
        // Account 0 opens a message reply, so only a message line may follow it.
        header_ = account == 0 ? Header::Message : Header::Account;
    } else if (item == "reserved") {
        expect(2, words, "reserved HEX8");
        if (header_ != Header::Account)
            throw ScriptError("a reserved word not right after a non-zero account");
        builder_.reserved(hex8(words[1]));
        header_ = Header::Complete;
    } else if (item == "message") {
        expect(2, words, "message \"T\"");
        if (header_ != Header::Message)
            throw ScriptError("a message not right after account 0");
        builder_.message(text(words[1]));
        // After a message, service and prices lines both throw: service through completeHeader()
        // and prices through the Ended check.
        part_ = Part::Ended;
    } else if (item == "service") {
        expect(5, words, "service \"CODE\" N \"DESCRIP\" DATE");
        completeHeader();
        if (part_ != Part::Catalogue)
            throw ScriptError("a service after the price data began");
        // A new service closes the stock list of the service before it. The first service has none
        // open.
        closeStockList();
        service_ = PendingService{text(words[1]),
                                  text(words[3]),
                                  integer<std::int8_t>(words[2], -128, 127, "a signed byte"),
                                  {},
                                  date(words[4])};
        stockListOpen_ = true;
    } else if (item == "stock") {
        expect(4, words, "stock \"ABBREV\" \"DESCRIP\" HEX8");
        if (!stockListOpen_)
            throw ScriptError("a stock outside a service");
        builder_.stock(text(words[1]), text(words[2]), hex8(words[3]));
    } else if (item == "prices") {
        expect(2, words, "prices N");
        completeHeader();
        if (part_ == Part::Ended)
            throw ScriptError("prices after the end");
        // The first prices line closes the catalogue and its last stock list, and each later one
        // closes the section before it.
        closeCatalogue();
        closeSection();
        builder_.priceSection(integer<std::int8_t>(words[1], -128, 127, "a signed byte"));
        sectionOpen_ = true;
    } else if (item == "entry") {
        // Only two shapes are accepted: entry "ABBREV", or entry "ABBREV" count N.
        if (words.size() != 2 && (words.size() != 4 || words[2].text != "count"))
            throw ScriptError("expected entry \"ABBREV\" [count N]");
        if (!sectionOpen_)
            throw ScriptError("an entry outside a price section");
        entry_ = PendingEntry{text(words[1]), std::nullopt, {}};
        if (words.size() == 4)
            entry_->count = integer<std::uint8_t>(words[3], 0, 255, "a count byte");
    } else {
        throw ScriptError("unknown item: " + item);
    }
}

ReplyBuilder ScriptWriter::finish()
{
    // The pending item goes out first, and a header of only version and account gets its zero
    // reserved word.
    flush();
    if (header_ == Header::Account)
        completeHeader();
    // Closing bytes are added only to a complete header that is not followed by raw bytes at the
    // end. A header with nothing after it still gets the catalogue end and the price data end.
    if (!endsWithRaw_ && header_ == Header::Complete) {
        closeCatalogue();
        closeSection();
        if (part_ == Part::Prices)
            builder_.endPrices();
    }
    return std::move(builder_);
}

} // namespace

ReplyBuilder buildReply(std::string_view script)
{
    ScriptWriter writer;
    std::size_t lineNumber = 0;
    // Lines are counted from 1. A last line with no newline is read, but a trailing newline adds
    // no empty line.
    while (!script.empty()) {
        ++lineNumber;
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        try {
            writer.line(wordsOf(line));
        } catch (const ScriptError &e) {
            // The line number goes in front of the reader's message.
            throw ScriptError("line " + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    return writer.finish();
}

std::string scriptText(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // The buffer holds '\\', 'x', two digits and the NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string scriptDate(float day)
{
    static const float first = static_cast<float>(dayNumberFromDate(1000, 1, 1));
    static const float last = static_cast<float>(dayNumberFromDate(9999, 12, 31));
    // Only whole day numbers from 1000-01-01 to 9999-12-31 are written as yyyymmdd, so the date
    // always has eight digits. Any other value becomes '#' and the float, so 1.5 gives "#1.5".
    if (day >= first && day <= last && day == std::floor(day))
        return yyyymmdd(day);
    std::string text = scriptFloat(day);
    text.insert(text.begin(), '#');
    return text;
}

std::string scriptFloat(float value)
{
    // A NaN is written as its bits because a decimal form cannot carry its payload.
    if (std::isnan(value))
        return std::string("0x").append(scriptHex8(std::bit_cast<std::uint32_t>(value)));
    char text[32];
    // to_chars without a precision gives the shortest text that reads back to the same float.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

std::string scriptHex8(std::uint32_t value)
{
    char text[9];
    // The buffer holds eight digits and the NUL, and the value is padded with zeros.
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string scriptHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Each byte gives two capital digits, high half first, with no separators, which is the form
    // hexBytes reads.
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

} // namespace qb::replies
