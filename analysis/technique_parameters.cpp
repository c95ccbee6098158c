// The technique-parameter record: one list of fields in stored order serves reading and writing, in
// the current layout and in the old one.
#include "analysis/technique_parameters.h"

#include <cassert>
#include <cmath>

#include "analysis/periods.h"
#include "platform/binary_io.h"
#include "platform/number_format.h"

namespace qb {
namespace {

// Old omits the band widths and the exponential averages' reserved word, and it skips the two
// 8-byte reserved ranges. A full pass therefore covers 272 bytes in the Old layout against 312 in
// Current.
enum class Layout { Current, Old };

// Indexed by Term, so kTermName[kLongTerm] is "Long Term".
const char *const kTermName[] = {"Short Term", "Long Term"};

// The range of the integer periods, which is also the stored records' layout test.
bool isPeriod(std::int32_t value)
{
    // Both bounds count as valid; with the header's range of 2..1000, the values 1 and 1001 fail.
    return value >= static_cast<std::int32_t>(kMinPeriod)
           && value <= static_cast<std::int32_t>(kMaxPeriod);
}

// The io classes take each field with its name; the group call names the technique and term (or, with
// no term, the reserved words) of the fields that follow.
class FieldReader
{
public:
    // Reads the fields in the order transferFields asks for them. The name arguments exist only so
    // the three io classes share one interface.
    explicit FieldReader(std::span<const std::uint8_t> bytes)
        : in_(bytes)
    {}
    void group(const char *, std::optional<Term>) {}
    void i32(std::int32_t &v, const char *) { in_.i32(v); }
    void f32(float &v, const char *) { in_.f32(v); }
    // A flag takes four bytes, but only the first is looked at. Bytes 02 00 00 00 read as true,
    // and a later toBytes writes them back as 01 00 00 00.
    void flag(bool &v, const char *)
    {
        std::uint8_t b = 0;
        in_.u8(b);
        in_.skip(3);
        v = b != 0;
    }
    void bytes(std::span<std::uint8_t> v, const char *) { in_.readBytes(v.data(), v.size()); }
    void skip(std::size_t n) { in_.skip(n); }
    bool ok() const { return in_.ok(); }

private:
    BufferReader in_;
};

// Mirrors FieldReader, so the same transferFields walk produces the record. skip writes zero
// bytes, which makes the flag padding zero in every written record.
class FieldWriter
{
public:
    void group(const char *, std::optional<Term>) {}
    void i32(std::int32_t v, const char *) { out_.i32(v); }
    void f32(float v, const char *) { out_.f32(v); }
    void flag(bool v, const char *)
    {
        out_.u8(v ? 1 : 0);
        skip(3);
    }
    void bytes(std::span<const std::uint8_t> v, const char *)
    {
        out_.writeBytes(v.data(), v.size());
    }
    void skip(std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out_.u8(0);
    }
    const std::vector<std::uint8_t> &written() const { return out_.bytes(); }

private:
    BufferWriter out_;
};

// Computes each field's byte offset by adding the field sizes in walk order. Its offsets therefore
// match the stored record: the long-term Moving Average 1 period comes out at 16.
class FieldDescriber
{
public:
    void group(const char *technique, std::optional<Term> term)
    {
        // For example, the heading becomes "Volume Average, Long Term"; with no term it is the
        // technique name alone.
        heading_ = technique;
        if (term)
            heading_ += std::string(", ") + kTermName[*term];
    }
    void i32(std::int32_t v, const char *name) { add(4, name, std::to_string(v)); }
    void f32(float v, const char *name) { add(4, name, formatGeneral(v, 7)); }
    void flag(bool v, const char *name) { add(4, name, v ? "true" : "false"); }
    void bytes(std::span<const std::uint8_t> v, const char *name)
    {
        // Each byte becomes two lowercase hex digits, high nibble first, so 0xA5 gives "a5" and an
        // 8-byte range gives 16 characters.
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t b : v) {
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        add(v.size(), name, hex);
    }
    // Moves the offset forward without recording a field. Describing only ever runs the Current
    // layout, where ranges are described as bytes rather than skipped.
    void skip(std::size_t n) { offset_ += n; }
    std::vector<TechniqueParameterField> take() { return std::move(fields_); }

private:
    void add(std::size_t size, const char *name, std::string value)
    {
        // The offset is recorded before it is advanced, so the first field is at 0 and the next
        // one is at 4.
        fields_.push_back({offset_, heading_ + ": " + name, std::move(value)});
        offset_ += size;
    }
    std::string heading_;
    std::size_t offset_ = 0;
    std::vector<TechniqueParameterField> fields_;
};

// Moves every field between the record and the io in stored order. The old layout has no band widths,
// no reserved word in the exponential averages, and reserved ranges that are not carried over.
template<class Io, class Record>
void transferFields(Io &io, Record &p, Layout layout)
{
    // One walk serves reading, writing and describing, so a field added or moved here changes all
    // three together. The findProblem offsets and passesLayoutTest depend on this order.
    const bool current = layout == Layout::Current;
    // In the Current layout each term takes 16 bytes (period, unit, band width, flag); in Old it
    // takes 12.
    auto average = [&](auto &pair, const char *technique) {
        for (Term t : {kShortTerm, kLongTerm}) {
            io.group(technique, t);
            io.i32(pair[t].period, "period");
            io.i32(pair[t].unit, "unit");
            if (current)
                io.f32(pair[t].bandWidth, "band width");
            io.flag(pair[t].useBands, "use the bands on the light");
        }
    };
    // Unlike the simple averages, the period here is a float; the reserved float takes the band
    // width's place.
    auto exponentialAverage = [&](auto &pair, const char *technique) {
        for (Term t : {kShortTerm, kLongTerm}) {
            io.group(technique, t);
            io.f32(pair[t].period, "period");
            io.i32(pair[t].unit, "unit");
            if (current)
                io.f32(pair[t].reserved, "reserved");
            io.flag(pair[t].useBands, "use the bands on the light");
        }
    };
    auto reservedRange = [&](auto &range) {
        io.group("Reserved", std::nullopt);
        // In the Old layout the range is skipped and never read, so it keeps the record's default
        // until withoutNewerFields clears it.
        if (current) {
            io.bytes(range, "bytes");
        } else {
            io.skip(range.size());
        }
    };
    auto periodAndUnit = [&](auto &pair, const char *technique) {
        for (Term t : {kShortTerm, kLongTerm}) {
            io.group(technique, t);
            io.i32(pair[t].period, "period");
            io.i32(pair[t].unit, "unit");
        }
    };

    average(p.movingAverage1, "Moving Average 1");
    average(p.movingAverage2, "Moving Average 2");
    exponentialAverage(p.exponentialAverage1, "Exponential Moving Average 1");
    exponentialAverage(p.exponentialAverage2, "Exponential Moving Average 2");
    for (Term t : {kShortTerm, kLongTerm}) {
        io.group("Parabolic System", t);
        io.f32(p.parabolic[t].step, "increment");
        io.f32(p.parabolic[t].maximumStep, "maximum increment");
        io.i32(p.parabolic[t].unit, "unit");
    }
    reservedRange(p.reservedAfterParabolic);
    for (Term t : {kShortTerm, kLongTerm}) {
        io.group("Volatility System", t);
        io.f32(p.volatility[t].factor, "volatility constant");
        io.i32(p.volatility[t].period, "period");
        io.i32(p.volatility[t].unit, "unit");
    }
    reservedRange(p.reservedAfterVolatility);
    periodAndUnit(p.directionalMovement, "Directional Movement");
    // The four reserved words are moved in both layouts, at 208 in Current and at 176 in Old, so
    // an old record's words carry over.
    io.group("Reserved", std::nullopt);
    for (auto &word : p.reservedAfterDirectionalMovement)
        io.i32(word, "word");
    periodAndUnit(p.relativeStrength, "Relative Strength Index");
    io.group("Relative Strength Index", std::nullopt);
    // The two thresholds follow the RSI terms, at offsets 240 and 244 in the Current layout.
    io.i32(p.rsiLowerThreshold, "lower threshold (reserved)");
    io.i32(p.rsiUpperThreshold, "upper threshold (reserved)");
    average(p.volumeAverage, "Volume Average");
    for (Term t : {kShortTerm, kLongTerm}) {
        io.group("Break Out", t);
        io.i32(p.breakOut[t].unit, "unit");
        io.i32(p.breakOut[t].minimumPeriod, "minimum period");
        io.f32(p.breakOut[t].minimumDepth, "minimum depth");
    }
    // The MACD signal periods come last, at 304 and 308, which ends the Current record at 312.
    for (Term t : {kShortTerm, kLongTerm}) {
        io.group("MACD", t);
        io.f32(p.macdSignalPeriod[t], "signal period");
    }
}

// What the old layout lacks becomes 0.
TechniqueParameters withoutNewerFields(TechniqueParameters p)
{
    // The Old layout never reads these fields, so after a read they still hold the defaults, such
    // as 1.5. Zeroing them gives band width 0, one standard deviation over all data.
    for (auto *group : {&p.movingAverage1, &p.movingAverage2, &p.volumeAverage})
        for (AverageParameters &a : *group)
            a.bandWidth = 0;
    for (auto *group : {&p.exponentialAverage1, &p.exponentialAverage2})
        for (ExponentialAverageParameters &e : *group)
            e.reserved = 0;
    p.reservedAfterParabolic = {};
    p.reservedAfterVolatility = {};
    return p;
}

std::optional<TechniqueParameters> read(std::span<const std::uint8_t> bytes, Layout layout)
{
    // An old record must also be exactly 312 bytes, although only 272 are read; its last 40 bytes
    // are ignored.
    if (bytes.size() != TechniqueParameters::kSize)
        return std::nullopt;
    TechniqueParameters p;
    FieldReader reader(bytes);
    transferFields(reader, p, layout);
    // With the size checked first, no read runs past the end; the assert guards the walk's total
    // against kSize.
    assert(reader.ok());
    return p;
}

} // namespace

TechniqueParameters::Bytes TechniqueParameters::toBytes() const
{
    FieldWriter writer;
    transferFields(writer, *this, Layout::Current);
    // The assert checks that the walk wrote exactly 312 bytes before they are copied into the
    // fixed-size array.
    assert(writer.written().size() == kSize);
    Bytes bytes;
    std::copy(writer.written().begin(), writer.written().end(), bytes.begin());
    return bytes;
}

std::optional<TechniqueParameters> TechniqueParameters::fromBytes(std::span<const std::uint8_t> bytes)
{
    return read(bytes, Layout::Current);
}

std::optional<TechniqueParameters> TechniqueParameters::fromOldLayoutBytes(
    std::span<const std::uint8_t> bytes)
{
    auto p = read(bytes, Layout::Old);
    // withoutNewerFields is needed here because the fields the Old walk skipped still hold the
    // built-in defaults.
    if (p)
        *p = withoutNewerFields(*p);
    return p;
}

// Every field of the old layout had the default it has now.
TechniqueParameters TechniqueParameters::oldLayoutDefaults()
{
    // The result is the built-in defaults with the newer fields zeroed: for example, the
    // short-term Moving Average 1 band width goes from 1.5 to 0.
    return withoutNewerFields(TechniqueParameters{});
}

std::vector<TechniqueParameterField> TechniqueParameters::describeFields() const
{
    FieldDescriber describer;
    transferFields(describer, *this, Layout::Current);
    return describer.take();
}

bool TechniqueParameters::passesLayoutTest() const
{
    // Only this one field is tested. Take the default record's bytes read as Old: offset 12 holds
    // the short-term flag, which reads as 1 and fails. Old default bytes read as Current put the
    // long-term unit 1 at offset 16, which fails too.
    return isPeriod(movingAverage1[kLongTerm].period);
}

std::optional<ParameterProblem> TechniqueParameters::findProblem() const
{
    // Each check first tests !problem, so once a problem is set later rules leave it alone, and
    // the earliest field in stored order is the one reported.
    std::optional<ParameterProblem> problem;
    auto report = [&](std::size_t offset, const char *technique, Term term, const std::string &text) {
        problem = ParameterProblem{offset,
                                   std::string(technique) + ", " + kTermName[term] + ": " + text};
    };
    auto period = [&](std::size_t offset, const char *technique, Term term, std::int32_t value) {
        if (!problem && !isPeriod(value))
            report(offset,
                   technique,
                   term,
                   "the period must lie between " + std::to_string(kMinPeriod) + " and "
                       + std::to_string(kMaxPeriod) + ".");
    };
    auto positive =
        [&](std::size_t offset, const char *technique, Term term, const char *field, float value) {
            // The negated test also rejects NaN and infinity, besides 0 and negative values.
            if (!problem && !(std::isfinite(value) && value > 0))
                report(offset, technique, term, std::string(field) + " must be greater than 0.");
        };

    // Checked in stored order, so the first problem is the one nearest the record's start.
    for (Term t : {kShortTerm, kLongTerm})
        period(0 + 16 * t, "Moving Average 1", t, movingAverage1[t].period);
    // Moving Average 2 starts at 32: the long-term period is at 48.
    for (Term t : {kShortTerm, kLongTerm})
        period(32 + 16 * t, "Moving Average 2", t, movingAverage2[t].period);
    for (Term t : {kShortTerm, kLongTerm})
        positive(64 + 16 * t,
                 "Exponential Moving Average 1",
                 t,
                 "the period",
                 exponentialAverage1[t].period);
    for (Term t : {kShortTerm, kLongTerm})
        positive(96 + 16 * t,
                 "Exponential Moving Average 2",
                 t,
                 "the period",
                 exponentialAverage2[t].period);
    // Parabolic terms take 12 bytes: the step is at 128+12t and the maximum at 132+12t. A
    // non-finite step is reported by positive first, so the comparison never runs on it.
    for (Term t : {kShortTerm, kLongTerm}) {
        const ParabolicParameters &s = parabolic[t];
        positive(128 + 12 * t, "Parabolic System", t, "the increment", s.step);
        if (!problem && !(std::isfinite(s.maximumStep) && s.maximumStep >= s.step))
            report(132 + 12 * t,
                   "Parabolic System",
                   t,
                   "the maximum increment must not be below the increment.");
    }
    // Volatility starts at 160 with 12 bytes per term: the long-term constant is at 172 and its
    // period at 176.
    for (Term t : {kShortTerm, kLongTerm}) {
        positive(160 + 12 * t,
                 "Volatility System",
                 t,
                 "the volatility constant",
                 volatility[t].factor);
        period(164 + 12 * t, "Volatility System", t, volatility[t].period);
    }
    // Directional movement terms take 8 bytes each, so their periods are at 192 and 200.
    for (Term t : {kShortTerm, kLongTerm})
        period(192 + 8 * t, "Directional Movement", t, directionalMovement[t].period);
    for (Term t : {kShortTerm, kLongTerm})
        period(224 + 8 * t, "Relative Strength Index", t, relativeStrength[t].period);
    // The volume-average periods are at 248 and 264; the break-out fields at 280..303 are not
    // checked.
    for (Term t : {kShortTerm, kLongTerm})
        period(248 + 16 * t, "Volume Average", t, volumeAverage[t].period);
    // The MACD signal periods at 304 and 308 are checked last, as the last fields of the record.
    for (Term t : {kShortTerm, kLongTerm})
        positive(304 + 4 * t, "MACD", t, "the signal period", macdSignalPeriod[t]);
    return problem;
}

} // namespace qb
