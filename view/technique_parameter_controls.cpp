// The parameter controls' table, their conversions and OK's work.
#include "view/technique_parameter_controls.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "database/stock_summary.h"
#include "platform/errors.h"
#include "platform/number_format.h"

namespace qb {

namespace {

constexpr std::array<std::string_view, 2> kDaysWeeks{"Days", "Weeks"};
constexpr std::array<std::string_view, 2> kDailyWeekly{"Daily", "Weekly"};
constexpr std::array<std::string_view, 3> kBandWidths{"One Std Dev Over All Data",
                                                      "1.5 Std Dev Over MA Period",
                                                      "2.0 Std Dev Over MA Period"};
// Spans give every control one item-list type. kNone is empty for controls without a list; Check
// supplies its own two states in itemIndex.
constexpr std::span<const std::string_view> kDays{kDaysWeeks};
constexpr std::span<const std::string_view> kDaily{kDailyWeekly};
constexpr std::span<const std::string_view> kBands{kBandWidths};
constexpr std::span<const std::string_view> kNone{};

constexpr std::string_view kDm = "Directional Movement";
constexpr std::string_view kEma = "Exponential Moving Average";
constexpr std::string_view kMa = "Moving Average";
constexpr std::string_view kPs = "Parabolic System";
constexpr std::string_view kRsi = "Relative Strength Index";
constexpr std::string_view kBo = "Break Out";
constexpr std::string_view kVs = "Volatility System";
constexpr std::string_view kMacd = "MACD";
constexpr std::string_view kVa = "Volume Average";

// The pages in display order, as parameterPages returns them. kReadOrder below reorders them for
// OK.
constexpr std::array<std::string_view, 9> kPages{kDm, kEma, kMa, kPs, kRsi, kBo, kVs, kMacd, kVa};
// The order in which OK reads the pages (the radio groups come after them all).
constexpr std::array<std::string_view, 9> kReadOrder{kDm, kEma, kMa, kPs, kRsi, kVa, kVs, kBo, kMacd};

using K = ControlKind;
// The table below gives one row per control: page, term, control name, caption, the byte offset of
// its field in the record's bytes, its kind and its items. Several offsets are out of page order,
// for example the Break Out minimum period at 284 comes before the depth at 288.
constexpr Term S = kShortTerm;
constexpr Term L = kLongTerm;

// clang-format off
constexpr std::array<ParameterControl, kParameterControlCount> kControls{{
    {kDm,   S, "Edit1",       "Period",                       192, K::Integer,    kNone,  ""},
    {kDm,   S, "ComboBox1",   "",                             196, K::Unit,       kDays,  ""},
    {kDm,   L, "Edit2",       "Period",                       200, K::Integer,    kNone,  ""},
    {kDm,   L, "ComboBox2",   "",                             204, K::Unit,       kDays,  ""},
    {kEma,  S, "Edit3",       "EMA 1 Period",                 64,  K::General,    kNone,  ""},
    {kEma,  S, "ComboBox3",   "",                             68,  K::Unit,       kDays,  ""},
    {kEma,  S, "CheckBox3",   "Use Bollinger On Light 1",     76,  K::Check,      kNone,  ""},
    {kEma,  S, "Edit4",       "EMA 2 Period",                 96,  K::General,    kNone,  ""},
    {kEma,  S, "ComboBox4",   "",                             100, K::Unit,       kDays,  ""},
    {kEma,  S, "CheckBox9",   "Use Bollinger On Light 2",     108, K::Check,      kNone,  ""},
    {kEma,  L, "Edit5",       "EMA 1 Period",                 80,  K::General,    kNone,  ""},
    {kEma,  L, "ComboBox5",   "",                             84,  K::Unit,       kDays,  ""},
    {kEma,  L, "CheckBox4",   "Use Bollinger On Light 1",     92,  K::Check,      kNone,  ""},
    {kEma,  L, "Edit6",       "EMA 2 Period",                 112, K::General,    kNone,  ""},
    {kEma,  L, "ComboBox6",   "",                             116, K::Unit,       kDays,  ""},
    {kEma,  L, "CheckBox10",  "Use Bollinger On Light 2",     124, K::Check,      kNone,  ""},
    {kMa,   S, "Edit7",       "MA 1 Period",                  0,   K::Integer,    kNone,  ""},
    {kMa,   S, "ComboBox7",   "",                             4,   K::Unit,       kDays,  ""},
    {kMa,   S, "RadioGroup1", "Bollinger Setup MA1",          8,   K::BandWidth,  kBands, ""},
    {kMa,   S, "CheckBox1",   "Use Bollinger On Light 1",     12,  K::Check,      kNone,  ""},
    {kMa,   S, "Edit8",       "MA 2 Period",                  32,  K::Integer,    kNone,  ""},
    {kMa,   S, "ComboBox8",   "",                             36,  K::Unit,       kDays,  ""},
    {kMa,   S, "RadioGroup2", "Bollinger Setup MA2",          40,  K::BandWidth,  kBands, ""},
    {kMa,   S, "CheckBox7",   "Use Bollinger On Light 2",     44,  K::Check,      kNone,  ""},
    {kMa,   L, "Edit9",       "MA 1 Period",                  16,  K::Integer,    kNone,  ""},
    {kMa,   L, "ComboBox9",   "",                             20,  K::Unit,       kDays,  ""},
    {kMa,   L, "RadioGroup3", "Bollinger Setup MA1",          24,  K::BandWidth,  kBands, ""},
    {kMa,   L, "CheckBox2",   "Use Bollinger On Light 1",     28,  K::Check,      kNone,  ""},
    {kMa,   L, "Edit10",      "MA 2 Period",                  48,  K::Integer,    kNone,  ""},
    {kMa,   L, "ComboBox10",  "",                             52,  K::Unit,       kDays,  ""},
    {kMa,   L, "RadioGroup4", "Bollinger Setup MA2",          56,  K::BandWidth,  kBands, ""},
    {kMa,   L, "CheckBox8",   "Use Bollinger On Light 2",     60,  K::Check,      kNone,  ""},
    {kPs,   S, "ComboBox11",  "",                             136, K::Unit,       kDaily, ""},
    {kPs,   S, "Edit11",      "Increment",                    128, K::Fixed2,     kNone,  ""},
    {kPs,   S, "Edit12",      "Maximum Increment",            132, K::Fixed1,     kNone,  ""},
    {kPs,   L, "ComboBox12",  "",                             148, K::Unit,       kDaily, ""},
    {kPs,   L, "Edit13",      "Increment",                    140, K::Fixed2,     kNone,  ""},
    {kPs,   L, "Edit14",      "Maximum Increment",            144, K::Fixed1,     kNone,  ""},
    {kRsi,  S, "Edit15",      "Period",                       224, K::Integer,    kNone,  ""},
    {kRsi,  S, "ComboBox13",  "",                             228, K::Unit,       kDays,  ""},
    {kRsi,  L, "Edit16",      "Period",                       232, K::Integer,    kNone,  ""},
    {kRsi,  L, "ComboBox14",  "",                             236, K::Unit,       kDays,  ""},
    {kBo,   S, "ComboBox15",  "",                             280, K::Unit,       kDays,  ""},
    {kBo,   S, "Edit19",      "Minimum Depth",                288, K::Percentage, kNone,  ""},
    {kBo,   S, "Edit21",      "Minimum Period",               284, K::Integer,    kNone,  ""},
    {kBo,   L, "ComboBox16",  "",                             292, K::Unit,       kDays,  ""},
    {kBo,   L, "Edit20",      "Minimum Depth",                300, K::Percentage, kNone,  ""},
    {kBo,   L, "Edit22",      "Minimum Period",               296, K::Integer,    kNone,  ""},
    {kVs,   S, "Edit23",      "Period",                       164, K::Integer,    kNone,  ""},
    {kVs,   S, "ComboBox17",  "",                             168, K::Unit,       kDays,  ""},
    {kVs,   S, "Edit24",      "Volatility Constant",          160, K::Fixed1,     kNone,  ""},
    {kVs,   L, "Edit25",      "Period",                       176, K::Integer,    kNone,  ""},
    {kVs,   L, "ComboBox18",  "",                             180, K::Unit,       kDays,  ""},
    {kVs,   L, "Edit26",      "Volatility Constant",          172, K::Fixed1,     kNone,  ""},
    {kMacd, S, "Edit27",      "Signal Line Period",           304, K::General,    kNone,  "days"},
    {kMacd, L, "Edit28",      "Signal Line Period",           308, K::General,    kNone,  "weeks"},
    {kVa,   S, "Edit29",      "Period",                       248, K::Integer,    kNone,  ""},
    {kVa,   S, "ComboBox19",  "",                             252, K::Unit,       kDays,  ""},
    {kVa,   S, "RadioGroup5", "Bollinger Setup",              256, K::BandWidth,  kBands, ""},
    {kVa,   S, "CheckBox5",   "Use Bollinger Bands On Light", 260, K::Check,      kNone,  ""},
    {kVa,   L, "Edit30",      "Period",                       264, K::Integer,    kNone,  ""},
    {kVa,   L, "ComboBox20",  "",                             268, K::Unit,       kDaily, ""},
    {kVa,   L, "RadioGroup6", "Bollinger Setup",              272, K::BandWidth,  kBands, ""},
    {kVa,   L, "CheckBox6",   "Use Bollinger Bands On Light", 276, K::Check,      kNone,  ""},
}};
// clang-format on

using Bytes = TechniqueParameters::Bytes;

// Reads four bytes as a little-endian word. Bytes 0x10 0x00 0x00 0x00 give 16. offset + 3 must lie
// inside bytes.
std::uint32_t wordAt(const Bytes &bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset])
           | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
           | static_cast<std::uint32_t>(bytes[offset + 2]) << 16
           | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The inverse of wordAt: the low byte goes first.
void putWord(Bytes &bytes, std::size_t offset, std::uint32_t word)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Reinterprets the stored bits as a float; no numeric conversion takes place.
float floatAt(const Bytes &bytes, std::size_t offset)
{
    return std::bit_cast<float>(wordAt(bytes, offset));
}

std::string shown(const ParameterControl &control, const Bytes &bytes, char decimalPoint)
{
    const std::size_t at = control.offset;
    switch (control.kind) {
    case K::Integer:
        // The word is read back as signed, so a stored -1 shows as "-1".
        return formatInteger(static_cast<std::int32_t>(wordAt(bytes, at)));
    case K::General:
        return formatGeneral(floatAt(bytes, at), 15, decimalPoint);
    case K::Fixed1:
        return formatFixed(floatAt(bytes, at), 2, 1, decimalPoint);
    case K::Fixed2:
        return formatFixed(floatAt(bytes, at), 2, 2, decimalPoint);
    case K::Percentage:
        // Percentages are stored as fractions and shown times 100 with one decimal: 0.025 shows as
        // "2.5".
        return formatFixed(static_cast<double>(floatAt(bytes, at)) * 100, 2, 1, decimalPoint);
    case K::Unit:
        // Any word other than kUnitWeeks shows as the first item, "0".
        return wordAt(bytes, at) == static_cast<std::uint32_t>(kUnitWeeks) ? "1" : "0";
    case K::Check:
        // A check uses only the field's first byte.
        return bytes[at] != 0 ? "1" : "0";
    case K::BandWidth: {
        const float width = floatAt(bytes, at);
        // Exact comparison: a width other than 1.5 or 2.0 shows as item "0".
        return width == 1.5f ? "1" : width == 2.0f ? "2" : "0";
    }
    }
    return {};
}

std::int32_t integerValue(std::string_view text)
{
    // Parsed as long long, then range-checked, so "3000000000" throws rather than wrapping.
    const std::optional<long long> value = parseInteger(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<std::int32_t>(*value);
}

// A number that a float holds (not infinite, not beyond the float range).
float floatValue(std::string_view text, double factor, const LocaleFormat &locale)
{
    const std::optional<double> value = parseNumber(text, locale);
    // The factor is 1, or 0.01 for percentages, so "2.5" becomes 0.025. scaled is only used once
    // value is known to be set.
    const double scaled = value ? *value * factor : 0;
    // Values beyond the float range are rejected here, because narrowing them would not give a
    // finite float.
    if (!value || !std::isfinite(scaled) || std::fabs(scaled) > std::numeric_limits<float>::max())
        throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return static_cast<float>(scaled);
}

std::uint32_t itemIndex(const ParameterControl &control, std::string_view text)
{
    const std::int32_t index = integerValue(text);
    // A check has two states, "0" and "1", and no item list. For a band width "2" is accepted and
    // "3" throws.
    const std::size_t count = control.kind == K::Check ? 2 : control.items.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw ConvertError("'" + std::string(text) + "' is not an item of "
                           + std::string(control.name));
    return static_cast<std::uint32_t>(index);
}

// Writes the control's field from its value; ConvertError when the value does not convert.
void store(const ParameterControl &control,
           std::string_view value,
           Bytes &bytes,
           const LocaleFormat &locale)
{
    const std::size_t at = control.offset;
    switch (control.kind) {
    case K::Integer:
        // The signed value is stored as its 32-bit pattern, which shown reads back as int32.
        putWord(bytes, at, static_cast<std::uint32_t>(integerValue(value)));
        return;
    case K::General:
    case K::Fixed1:
    case K::Fixed2:
        putWord(bytes, at, std::bit_cast<std::uint32_t>(floatValue(value, 1, locale)));
        return;
    case K::Percentage:
        putWord(bytes, at, std::bit_cast<std::uint32_t>(floatValue(value, 0.01, locale)));
        return;
    case K::Unit:
        putWord(bytes, at, itemIndex(control, value));
        return;
    case K::Check:
        // A check writes one byte only; the next three keep the base's bytes.
        bytes[at] = static_cast<std::uint8_t>(itemIndex(control, value));
        return;
    case K::BandWidth: {
        static constexpr float kWidths[] = {0.0f, 1.5f, 2.0f};
        // The item index maps back to the width that shown compares against: "1" stores 1.5.
        putWord(bytes, at, std::bit_cast<std::uint32_t>(kWidths[itemIndex(control, value)]));
        return;
    }
    }
}

// The controls in the order OK reads them.
std::vector<std::size_t> readOrder()
{
    // Pages are taken in kReadOrder and, within a page, in table order; every band width comes
    // after them all. The first control to fail in this order is the one reported.
    std::vector<std::size_t> order;
    for (const std::string_view page : kReadOrder)
        for (std::size_t i = 0; i < kControls.size(); ++i)
            if (kControls[i].page == page && kControls[i].kind != K::BandWidth)
                order.push_back(i);
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].kind == K::BandWidth)
            order.push_back(i);
    return order;
}

// Maps a record problem's byte offset back to the control that edits it. When no control has that
// offset it throws Error, not ConvertError, so the error escapes recordFromControls.
std::size_t controlOfOffset(std::size_t offset)
{
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].offset == offset)
            return i;
    throw Error("No control edits the field at byte " + std::to_string(offset));
}

} // namespace

const std::array<ParameterControl, kParameterControlCount> &parameterControls()
{
    return kControls;
}

const std::array<std::string_view, 9> &parameterPages()
{
    return kPages;
}

std::optional<std::size_t> parameterControlIndex(std::string_view name)
{
    // The name must match exactly; the first control with that name wins.
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].name == name)
            return i;
    return std::nullopt;
}

std::vector<std::string> controlValues(const TechniqueParameters &record, const LocaleFormat &locale)
{
    const Bytes bytes = record.toBytes();
    std::vector<std::string> values;
    for (const ParameterControl &control : kControls)
        values.push_back(shown(control, bytes, locale.decimalSeparator));
    return values;
}

ControlsRecord recordFromControls(const std::vector<std::string> &values,
                                  const TechniqueParameters &base,
                                  const LocaleFormat &locale)
{
    // The values are matched to controls by index, so a count other than the table's is rejected
    // outright.
    if (values.size() != kControls.size())
        throw Error("The parameters dialog has " + std::to_string(kControls.size())
                    + " controls, not " + std::to_string(values.size()));
    // Built on the first call and reused after that.
    static const std::vector<std::size_t> kOrder = readOrder();
    // Starting from the base's bytes keeps every field that no control edits.
    Bytes bytes = base.toBytes();
    for (const std::size_t i : kOrder) {
        try {
            store(kControls[i], values[i], bytes, locale);
        } catch (const ConvertError &e) {
            // The first value that fails to convert stops the read; the result names that
            // control's index and the message, and no record is returned.
            return {std::nullopt, ControlProblem{i, e.what()}};
        }
    }
    std::optional<TechniqueParameters> record = TechniqueParameters::fromBytes(bytes);
    // After every field converts, the record's own checks run on the whole record, and the problem
    // is tied to the control at its offset.
    if (const std::optional<ParameterProblem> problem = record->findProblem())
        return {std::nullopt, ControlProblem{controlOfOffset(problem->offset), problem->message}};
    return {record, std::nullopt};
}

bool ApplyTechniqueParameters(TQuillbarrowDataModule &dm,
                              const TechniqueParameters &record,
                              LoaderView &view)
{
    // Every stock's calculated mark is cleared first; if that fails, nothing is saved. If saving
    // then fails, the marks stay cleared and no recalculation starts.
    try {
        clearEveryStockCalculated(*dm.QuillbarrowDb);
    } catch (const std::exception &e) {
        dm.notifier().error("Quillbarrow", exceptionText(e));
        return false;
    }
    if (!SaveAdvancedSelection(dm.registry(), record)) {
        dm.notifier().error("Technique Parameters", "Unable to store the technique parameters");
        return false;
    }
    // Runs only after the clearing and the save have both succeeded.
    dm.StartTotalRecalculation(view, true);
    return true;
}

} // namespace qb
