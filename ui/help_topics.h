// The help topics: every help context number that a window of the program opens, with the title of
// its page. The windows take their numbers from this table only, and the program's help pages
// (help/context-<n>.html, placed beside the program by the build) cover every entry.
#pragma once

#include <array>
#include <cstddef>

namespace qb::ui {

enum class HelpTopic {
    // The dialogs that have no topic of their own: graph properties, stop loss, a new other
    // investment and its prices.
    SmallDialogs,
    ConditionsOfUse,
    DialUpDownload,
    Selection,
    Day1,
    StockView,
    FindStock,
    NewTransaction,
    PortfolioContents,
    OverlayStock,
    InternetDownload,
    ChangeStockName,
    SplitsCapitalisations,
    TechniqueParameters,
};

struct HelpPage
{
    HelpTopic topic;
    int context;
    const char *title;
};

// In the order of HelpTopic.
inline constexpr std::array kHelpPages{
    HelpPage{HelpTopic::SmallDialogs, 0, "Graph Properties, Stop Loss and Other Investments"},
    HelpPage{HelpTopic::ConditionsOfUse, 1, "Conditions Of Use"},
    HelpPage{HelpTopic::DialUpDownload, 3, "Dial Quillbarrow"},
    HelpPage{HelpTopic::Selection, 5, "Selection"},
    HelpPage{HelpTopic::Day1, 7, "Day1"},
    HelpPage{HelpTopic::StockView, 8, "The Stock View"},
    HelpPage{HelpTopic::FindStock, 16, "Find Stock"},
    HelpPage{HelpTopic::NewTransaction, 17, "New Financial Record"},
    HelpPage{HelpTopic::PortfolioContents, 23, "Portfolio Contents"},
    HelpPage{HelpTopic::OverlayStock, 56, "Overlay Stock"},
    HelpPage{HelpTopic::InternetDownload, 57, "Internet Download"},
    HelpPage{HelpTopic::ChangeStockName, 64, "Change Stock and Transaction Data"},
    HelpPage{HelpTopic::SplitsCapitalisations, 65, "Splits / Capitalisations"},
    HelpPage{HelpTopic::TechniqueParameters, 72, "Technique Parameters"},
};

constexpr bool helpPagesInTopicOrder()
{
    for (std::size_t i = 0; i < kHelpPages.size(); ++i)
        if (kHelpPages[i].topic != static_cast<HelpTopic>(i))
            return false;
    return true;
}
static_assert(helpPagesInTopicOrder());

// The context number of a topic; evaluated while compiling, so a topic without a page does not build.
consteval int helpContextOf(HelpTopic topic)
{
    return kHelpPages.at(static_cast<std::size_t>(topic)).context;
}

} // namespace qb::ui
