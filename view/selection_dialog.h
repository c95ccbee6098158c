// The selection dialog's rules without its widgets: its light buttons, the description of the chosen
// technique and signal, the selection settings that its controls make, and the lights pattern of its
// buttons and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/selection_settings.h"

namespace qb {

// A check button of the "Search for Green Lights" page: its number (ToolButton<n>), hint, the pattern
// position it stands for and its picture in the main window's image list.
struct SelectLightButton
{
    int button;
    std::string_view hint;
    int position;
    int image;
};

inline constexpr std::size_t kSelectLightButtonCount = 20;
// Short term (MACD first) then long term.
const std::array<SelectLightButton, kSelectLightButtonCount> &selectLightButtons();

// The Down state of each button, in the order of selectLightButtons.
using PressedLights = std::array<bool, kSelectLightButtonCount>;
// 'B' at the position of each button down, '-' elsewhere (the break-out positions included).
std::string patternOfButtons(const PressedLights &down);
// Down where the pattern holds 'B'; up past its end.
PressedLights buttonsOfPattern(std::string_view pattern);

// The text of the "Description" group for the technique (0..9) and the direction (0 buy, 1 sell,
// -1 none chosen).
std::string SelectionDescription(std::int32_t technique, std::int32_t direction);

// The settings that OK stores: the item indexes as they are (-1 for none), the percent and the volume
// as decimal integers, 10 and 1000 for texts that are none.
SelectionSettings selectionFromControls(std::int32_t term,
                                        std::int32_t technique,
                                        std::int32_t direction,
                                        std::string_view percentText,
                                        std::string_view volumeText);

} // namespace qb
