// The seven tables of the main database "Quillbarrow.db" with every field and index, their names, and
// the code sets stored in them (TransType, SmsStatusCode, ServiceKind).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/stock_price_table.h" // kMasterStockFile, the price tables' template
#include "platform/table_def.h"

namespace qb {

inline constexpr const char *kMainDatabaseFile = "Quillbarrow.db";

inline constexpr const char *kTransTable = "Trans";
inline constexpr const char *kPfoListTable = "PFOList";
inline constexpr const char *kMainPfoTable = "mainPFO";
inline constexpr const char *kPfoTable = "PFO";
inline constexpr const char *kStockTable = "Stock";
inline constexpr const char *kLivePfoTable = "livePFO";
inline constexpr const char *kSmsTable = "sms";
inline constexpr const char *kTempTable = "temp";
// The recalculation worker's private copy of mainPFO, in the same layout.
inline constexpr const char *kLoadMainPfoTable = "LoadmainPFO";

TableDef transTableDef();
TableDef pfoListTableDef();
TableDef mainPfoTableDef();
TableDef pfoTableDef();
TableDef stockTableDef(); // its indexes are stockIndexDefs()
TableDef livePfoTableDef();
TableDef smsTableDef();
// StockIndex, StockPfoAbbrevIndex, StockDateIndex, StockAbPfoDIndex.
std::vector<IndexDef> stockIndexDefs();

// The field that marks the current layout of mainPFO.
inline constexpr const char *kMainPfoLayoutMark = "fBoHShort";
// The mainPFO columns a rebuild leaves empty.
const std::vector<std::string_view> &mainPfoColumnsNotCarried();

// TransType: the one-letter code of Trans.TRANSTYPE.
enum class TransType : char { Buy = 'B', Sell = 'S', Dividend = 'D', Instalment = 'I' };
std::optional<TransType> transTypeFromCode(std::string_view code);
inline constexpr const char *kUnknownTransactionType = "Unknown transaction type";

// SmsStatusCode: sms.STATUSCODE, with the text STATUS holds for it.
enum class SmsStatusCode : std::int32_t {
    UploadRequired = 0,
    Confirmed = 1,
    DeleteUploadReqd = 2,
    SmsMessageSent = 3,
    WaitingConfirm = 4,
};
// "Upload Required", "Confirmed", "Delete Upload Reqd", "SMS Message Sent", "Waiting Confirm";
// "Unknown" for any other code.
std::string_view smsStatusText(std::int32_t code);

// ServiceKind: PFOList.SERVICE. Above 0 a data service (an exchange); 0 a delisted list.
namespace ServiceKind {
inline constexpr std::int32_t Delisted = 0;
inline constexpr std::int32_t UserPortfolio = -2;
inline constexpr std::int32_t SelectionPortfolio = -3;
inline constexpr std::int32_t OtherInvestments = -4;
// Rows of SERVICE 0 or above have an alias and a subdirectory named by their CODE.
inline constexpr bool hasDirectory(std::int32_t service)
{
    return service >= 0;
}
} // namespace ServiceKind

} // namespace qb
