// The technique parameters dialog without its widgets: its pages, each control with the field of the
// stored record it edits and how the field is shown and read back, the record that the controls make
// (converted and checked before anything is stored), and OK's work once the record is made.
//
// Every control's state is a text: an edit's text, a combo box's or radio group's item index, or a
// check box's 0 or 1.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/technique_parameters.h"
#include "platform/locale_format.h"

namespace qb {

class LoaderView;
class TQuillbarrowDataModule;

// How a field is shown and read: an integer; a float in the general form; a float in fixed notation
// with 1 or 2 decimals (2 significant digits, "1.5E2" from 100 on); a fraction shown as a percentage
// with 1 decimal; a unit combo box; a flag's check box; a band width's radio group.
enum class ControlKind { Integer, General, Fixed1, Fixed2, Percentage, Unit, Check, BandWidth };

struct ParameterControl
{
    std::string_view page;
    Term group; // "Short Term" or "Long Term"
    std::string_view name;
    std::string_view caption; // the label beside it, or the check box's or radio group's caption
    std::size_t offset;       // of its field in the stored record
    ControlKind kind;
    std::span<const std::string_view> items; // of a combo box or radio group
    std::string_view unitLabel;              // after an edit, when it has one
};

inline constexpr std::size_t kParameterControlCount = 64;
// Page by page in tab order, short term before long term.
const std::array<ParameterControl, kParameterControlCount> &parameterControls();
// The pages in tab order.
const std::array<std::string_view, 9> &parameterPages();
inline constexpr std::string_view kFirstParameterPage = "Moving Average";
// The control's index by name; nullopt for no such control.
std::optional<std::size_t> parameterControlIndex(std::string_view name);

// What each control shows for the record, in table order.
std::vector<std::string> controlValues(const TechniqueParameters &record,
                                       const LocaleFormat &locale);

// The first control whose value does not convert, or whose field breaks a rule of the record, with
// the sentence for the user.
struct ControlProblem
{
    std::size_t control;
    std::string message;
};

struct ControlsRecord
{
    std::optional<TechniqueParameters> record;
    std::optional<ControlProblem> problem;
};

// The record of `base` with every control's field read from its value (in the order in which OK reads
// them: the pages Directional Movement, Exponential Moving Average, Moving Average, Parabolic System,
// Relative Strength Index, Volume Average, Volatility System, Break Out, MACD, then the radio groups),
// or the first problem. Fields that no control edits keep base's values.
ControlsRecord recordFromControls(const std::vector<std::string> &values,
                                  const TechniqueParameters &base,
                                  const LocaleFormat &locale);

// The progress view's first line.
inline constexpr std::string_view kSavingDefaults = "Saving Defaults";

// OK's work once the record is made: every stock marked as not calculated, the record stored, and the
// recalculation of every stock started, reporting to the view. False after the box of a failure
// (nothing further is done then).
bool ApplyTechniqueParameters(TQuillbarrowDataModule &dm,
                              const TechniqueParameters &record,
                              LoaderView &view);

} // namespace qb
