// The maintenance menu's total recalculation and test request.
#include "maintenance/menu_routines.h"

#include <string>
#include <vector>

#include "database/data_module.h"
#include "link/request_files.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/file_replacement.h"
#include "platform/locale_format.h"
#include "platform/progress_sink.h"

namespace qb {

void TotalRecalculation(TQuillbarrowDataModule &dm, ProgressSink &list)
{
    // The data module's steps report their failures themselves: the errors counted on their way to
    // the user decide the last line.
    const int errorsBefore = dm.errorsReported();
    try {
        std::vector<std::pair<std::string, std::string>> stocks;
        Statement s(mainDatabaseOf(dm), "SELECT ABBREVPFO, PFOCODE FROM mainPFO ORDER BY ABBREVPFO");
        while (s.step())
            stocks.emplace_back(s.column(0).toText(), s.column(1).toText());
        for (const auto &[key, code] : stocks) {
            addListLine(list, key);
            const std::string qb = stockQbPath(dm, code, key).string();
            dm.AddToStock1IfReqd(key, qb);
            dm.RecalculateStock1(key, qb);
        }
        // The state files were saved without a flush each: one flush of the disk for them all.
        syncFileSystemOf(dm.sDataDirectory);
    } catch (const std::exception &e) {
        dm.notifier().error("Total Recalculation", exceptionText(e));
    }
    addListLine(list,
                dm.errorsReported() > errorsBefore ? "Complete with errors..." : "Complete");
}

void TestTransmitToFile(TQuillbarrowDataModule &dm, ProgressSink &list)
{
    try {
        Statement s(mainDatabaseOf(dm), "SELECT RECEIVED FROM PFOList WHERE CODE = 'NZSE'");
        if (!s.step()) {
            addListLine(list, "Unable to locate NZSE");
            return;
        }
        addListLine(list, s.columnIsNull(0) ? "" : formatDateTime(s.columnDouble(0), dm.locale()));
    } catch (const std::exception &e) {
        dm.notifier().error("Test Transmit to File", exceptionText(e));
        return;
    }
    std::string path = kTestRequestFile;
    dm.MakeDataPath(path);
    dm.MainPFOTable.First(); // every stock, not those after wherever the list stands
    dm.ProgressListBox = &list;
    WriteTestRequestFile(dm, path);
    dm.ProgressListBox = nullptr;
    addListLine(list, "Complete");
}

} // namespace qb
