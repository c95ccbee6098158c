// The toolbar's saved state in the settings store and the record's meaning.
#include "view/toolbar_state.h"

#include <algorithm>

#include "database/registry_keys.h"
#include "view/lights.h"

namespace qb {

namespace {

// The two value names under the product key; ReadToolBarState and WriteToolBarState must use the
// same names, or a written state is never read back.
constexpr std::string_view kButtonSave = "Button Save";
constexpr std::string_view kXWidth = "XWidth";

// Byte 5 would be ToolButton6, which does not exist; bytes from 32 on name no button.
bool buttonHasByte(int button)
{
    // Byte index is button minus one, so button 6 would own byte 5; refusing it keeps byte 5 at 0
    // when writing and ignored when reading, and the loops stop at kLastToolButton, so bytes 32 to
    // 34 are never touched.
    return button >= 1 && button <= kLastToolButton && button != 6;
}

// Byte 27 belongs to ToolButton28 and byte 28 to ToolButton29, by the same button-minus-one rule.
constexpr std::size_t kShortGannByte = 27;
constexpr std::size_t kLongGannByte = 28;

} // namespace

GraphDisplayOptions displayOptionsFromDownStates(const ToolButtonStates &down)
{
    // Value-initialised, so every byte starts at 0 and only a down button with a byte becomes 1;
    // for example, ToolButton3 down sets byte 2.
    GraphDisplayOptions record{};
    for (int button = 1; button <= kLastToolButton; ++button)
        if (buttonHasByte(button) && down[static_cast<std::size_t>(button)])
            record[static_cast<std::size_t>(button - 1)] = 1;
    return record;
}

ToolButtonStates downStatesFromDisplayOptions(const GraphDisplayOptions &record)
{
    // Entries 0 and 6 have no byte and stay false.
    ToolButtonStates down{};
    for (int button = 1; button <= kLastToolButton; ++button)
        if (buttonHasByte(button))
            down[static_cast<std::size_t>(button)] = record[static_cast<std::size_t>(button - 1)]
                                                     != 0;
    return down;
}

std::vector<GraphTraceCode> restoredTraceCodes(const GraphDisplayOptions &record)
{
    std::vector<GraphTraceCode> codes;
    // This does not check buttonHasByte; a button only adds a code when clickCodeOfButton gives
    // one and its byte is non-zero, so codes come out in button order.
    for (int button = 1; button <= kLastToolButton; ++button) {
        const auto code = clickCodeOfButton(button);
        if (code && record[static_cast<std::size_t>(button - 1)] != 0)
            codes.push_back(*code);
    }
    return codes;
}

GannFlags restoredGannFlags(const GraphDisplayOptions &record)
{
    return {record[kShortGannByte] != 0, record[kLongGannByte] != 0};
}

StoredToolBarState ReadToolBarState(Registry &registry)
{
    StoredToolBarState state;
    try {
        OpenedKey key(registry, kProductKey, true);
        if (!key || !registry.ValueExists(kButtonSave))
            return state;
        // A negative size is clamped to 0, and storedSize is kept even when the bytes do not make
        // a record.
        state.storedSize = static_cast<std::size_t>(std::max(0, registry.GetDataSize(kButtonSave)));
        state.record = graphDisplayOptionsFromBytes(registry.ReadBinary(kButtonSave));
        // Without a record, XWidth is left unread and stays 1.
        if (!state.record)
            return state;
        try {
            // A stored width of 0 or less reads as 1, and a failed read also gives 1 while keeping
            // the record.
            state.xWidth = std::max(1, registry.ReadInteger(kXWidth));
        } catch (const std::exception &) {
            state.xWidth = 1;
        }
    } catch (const std::exception &) {
        // Any other failure drops the record even if it was already converted; storedSize keeps
        // whatever was read.
        state.record.reset();
    }
    return state;
}

bool WriteToolBarState(Registry &registry, const GraphDisplayOptions &record, std::int32_t xWidth)
{
    return writeInKey(registry, kProductKey, true, [&] {
        registry.WriteBinaryData(kButtonSave, record.data(), record.size());
        registry.WriteInteger(kXWidth, xWidth);
    });
}

} // namespace qb
