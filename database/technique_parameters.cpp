// The technique-parameter record: one list of fields in stored order serves reading and writing, in
// the current layout and in the old one.
#include "database/technique_parameters.h"

#include <cassert>
#include <cmath>

#include "platform/binary_io.h"

namespace qb {
namespace {

// The old layout leaves out the band widths and the exponential averages' reserved word, and it
// passes over the reserved ranges after the parabolic and volatility groups; the current layout
// carries all of them.
enum class Layout { Current, Old };

class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  void i32(std::int32_t& v) { in_.i32(v); }
  void f32(float& v) { in_.f32(v); }
  // A flag takes four bytes: one byte that holds the value, then three padding bytes that are
  // skipped. Any nonzero byte reads as true.
  void flag(bool& v) {
    std::uint8_t b = 0;
    in_.u8(b);
    in_.skip(3);
    v = b != 0;
  }
  void bytes(std::span<std::uint8_t> v) { in_.readBytes(v.data(), v.size()); }
  void skip(std::size_t n) { in_.skip(n); }
  bool ok() const { return in_.ok(); }

 private:
  BufferReader in_;
};

class FieldWriter {
 public:
  void i32(std::int32_t v) { out_.i32(v); }
  void f32(float v) { out_.f32(v); }
  // Writes 1 or 0 and then three zero bytes, so a flag takes the same four bytes that
  // FieldReader::flag consumes.
  void flag(bool v) {
    out_.u8(v ? 1 : 0);
    skip(3);
  }
  void bytes(std::span<const std::uint8_t> v) { out_.writeBytes(v.data(), v.size()); }
  // Zero bytes fill the gap, so a skipped range is written as zeros.
  void skip(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out_.u8(0);
  }
  const std::vector<std::uint8_t>& written() const { return out_.bytes(); }

 private:
  BufferWriter out_;
};

// Moves every field between the record and the io in stored order. The old layout has no band widths,
// no reserved word in the exponential averages, and reserved ranges that are not carried over.
template <class Io, class Record>
void transferFields(Io& io, Record& p, Layout layout) {
  // Record is deduced as const when toBytes passes *this, so the one function serves both writing
  // and reading. In the old layout the reserved ranges are skipped, and a FieldReader leaves those
  // fields as they were.
  const bool current = layout == Layout::Current;
  // In the current layout one average entry takes 16 bytes: the period, the unit, the band width
  // and the four-byte flag. findProblem's offsets assume this size.
  auto average = [&](auto& a) {
    io.i32(a.period);
    io.i32(a.unit);
    if (current) io.f32(a.bandWidth);
    io.flag(a.useBands);
  };
  auto reservedRange = [&](auto& range) {
    if (current) {
      io.bytes(range);
    } else {
      io.skip(range.size());
    }
  };

  for (auto& a : p.movingAverage1) average(a);
  for (auto& a : p.movingAverage2) average(a);
  for (auto* group : {&p.exponentialAverage1, &p.exponentialAverage2}) {
    for (auto& e : *group) {
      io.f32(e.period);
      io.i32(e.unit);
      if (current) io.f32(e.reserved);
      io.flag(e.useBands);
    }
  }
  for (auto& s : p.parabolic) {
    io.f32(s.step);
    io.f32(s.maximumStep);
    io.i32(s.unit);
  }
  reservedRange(p.reservedAfterParabolic);
  for (auto& v : p.volatility) {
    io.f32(v.factor);
    io.i32(v.period);
    io.i32(v.unit);
  }
  reservedRange(p.reservedAfterVolatility);
  for (auto& d : p.directionalMovement) {
    io.i32(d.period);
    io.i32(d.unit);
  }
  for (auto& word : p.reservedAfterDirectionalMovement) io.i32(word);
  for (auto& r : p.relativeStrength) {
    io.i32(r.period);
    io.i32(r.unit);
  }
  io.i32(p.rsiLowerThreshold);
  io.i32(p.rsiUpperThreshold);
  for (auto& a : p.volumeAverage) average(a);
  for (auto& b : p.breakOut) {
    io.i32(b.unit);
    io.i32(b.minimumPeriod);
    io.f32(b.minimumDepth);
  }
  for (auto& m : p.macdSignalPeriod) io.f32(m);
}

// What the old layout lacks becomes 0.
TechniqueParameters withoutNewerFields(TechniqueParameters p) {
  for (auto* group : {&p.movingAverage1, &p.movingAverage2, &p.volumeAverage})
    for (AverageParameters& a : *group) a.bandWidth = 0;
  for (auto* group : {&p.exponentialAverage1, &p.exponentialAverage2})
    for (ExponentialAverageParameters& e : *group) e.reserved = 0;
  p.reservedAfterParabolic = {};
  p.reservedAfterVolatility = {};
  return p;
}

std::optional<TechniqueParameters> read(std::span<const std::uint8_t> bytes, Layout layout) {
  // Both layouts are accepted only at kSize bytes. The old layout reads fewer fields than the
  // current one, so the bytes after its last field go unread. An input of the right size can
  // therefore never run the reader past its end.
  if (bytes.size() != TechniqueParameters::kSize) return std::nullopt;
  TechniqueParameters p;
  FieldReader reader(bytes);
  transferFields(reader, p, layout);
  // This can only fail if the field list and kSize disagree, because the size was checked above.
  assert(reader.ok());
  return p;
}

}  // namespace

TechniqueParameters::Bytes TechniqueParameters::toBytes() const {
  FieldWriter writer;
  // The record is always written in the current layout, and an old record comes out in that layout
  // too.
  transferFields(writer, *this, Layout::Current);
  assert(writer.written().size() == kSize);
  Bytes bytes;
  std::copy(writer.written().begin(), writer.written().end(), bytes.begin());
  return bytes;
}

std::optional<TechniqueParameters> TechniqueParameters::fromBytes(std::span<const std::uint8_t> bytes) {
  return read(bytes, Layout::Current);
}

std::optional<TechniqueParameters> TechniqueParameters::fromOldLayoutBytes(std::span<const std::uint8_t> bytes) {
  auto p = read(bytes, Layout::Old);
  // Fields that the old read never reached keep the struct's defaults. This step sets them to
  // zero, so an old record loads the same whatever those defaults are.
  if (p) *p = withoutNewerFields(*p);
  return p;
}

// Every field of the old layout had the default it has now.
TechniqueParameters TechniqueParameters::oldLayoutDefaults() { return withoutNewerFields(TechniqueParameters{}); }

bool TechniqueParameters::passesLayoutTest() const {
  // This applies the same 2 to 1000 bounds that findProblem puts on a period, to the long-term
  // period of the first moving average.
  const std::int32_t mark = movingAverage1[kLongTerm].period;
  return mark >= 2 && mark <= 1000;
}

std::optional<ParameterProblem> TechniqueParameters::findProblem() const {
  // Each check first tests !problem, so only the first failing check is reported and the later
  // checks do nothing.
  std::optional<ParameterProblem> problem;
  // The table is indexed by the Term value, so its two names follow the order of Term.
  static constexpr const char* kTermName[] = {"Short Term", "Long Term"};
  auto report = [&](std::size_t offset, const char* technique, Term term, const char* text) {
    problem = ParameterProblem{offset, std::string(technique) + ", " + kTermName[term] + ": " + text};
  };
  auto period = [&](std::size_t offset, const char* technique, Term term, std::int32_t value) {
    if (!problem && (value < 2 || value > 1000))
      report(offset, technique, term, "the period must lie between 2 and 1000.");
  };
  auto positive = [&](std::size_t offset, const char* technique, Term term, const char* field, float value) {
    // The test is written as !(finite && > 0), so NaN and the infinities are refused as well as
    // zero and negatives.
    if (!problem && !(std::isfinite(value) && value > 0))
      report(offset, technique, term, (std::string(field) + " must be greater than 0.").c_str());
  };

  // Checked in stored order, so the first problem is the one nearest the record's start.
  for (Term t : {kShortTerm, kLongTerm}) period(0 + 16 * t, "Moving Average 1", t, movingAverage1[t].period);
  // Each offset is the field's byte position in the current layout. One moving-average entry takes
  // 16 bytes, so after two entries the second group starts at 32.
  for (Term t : {kShortTerm, kLongTerm}) period(32 + 16 * t, "Moving Average 2", t, movingAverage2[t].period);
  for (Term t : {kShortTerm, kLongTerm})
    positive(64 + 16 * t, "Exponential Moving Average 1", t, "the period", exponentialAverage1[t].period);
  for (Term t : {kShortTerm, kLongTerm})
    positive(96 + 16 * t, "Exponential Moving Average 2", t, "the period", exponentialAverage2[t].period);
  for (Term t : {kShortTerm, kLongTerm}) {
    const ParabolicParameters& s = parabolic[t];
    // A parabolic entry takes 12 bytes: the increment, then the maximum at 4 bytes further on. The
    // long-term maximum therefore sits at 132 + 12 = 144.
    positive(128 + 12 * t, "Parabolic System", t, "the increment", s.step);
    // The maximum is checked against the increment. A NaN or infinite maximum fails, and so does a
    // maximum equal to zero when the increment itself passed.
    if (!problem && !(std::isfinite(s.maximumStep) && s.maximumStep >= s.step))
      report(132 + 12 * t, "Parabolic System", t, "the maximum increment must not be below the increment.");
  }
  for (Term t : {kShortTerm, kLongTerm}) {
    positive(160 + 12 * t, "Volatility System", t, "the volatility constant", volatility[t].factor);
    period(164 + 12 * t, "Volatility System", t, volatility[t].period);
  }
  // Directional-movement and relative-strength entries take 8 bytes each (the period and the
  // unit). A volume-average entry is a full average entry of 16 bytes, and a MACD signal period is
  // a single 4-byte float.
  for (Term t : {kShortTerm, kLongTerm})
    period(192 + 8 * t, "Directional Movement", t, directionalMovement[t].period);
  for (Term t : {kShortTerm, kLongTerm})
    period(224 + 8 * t, "Relative Strength Index", t, relativeStrength[t].period);
  for (Term t : {kShortTerm, kLongTerm}) period(248 + 16 * t, "Volume Average", t, volumeAverage[t].period);
  for (Term t : {kShortTerm, kLongTerm})
    positive(304 + 4 * t, "MACD", t, "the signal period", macdSignalPeriod[t]);
  return problem;
}

}  // namespace qb
