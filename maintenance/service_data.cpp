// Deleting the files of the data services and the delisted lists.
#include "maintenance/service_data.h"

#include <filesystem>

#include "database/data_module.h"
#include "maintenance/module_access.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/safe_name.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// COALESCE counts a NULL SERVICE as 0, so such lists are included. Codes come back in rowid order.
std::vector<std::string> serviceCodes(Database &db)
{
    std::vector<std::string> codes;
    Statement s(db, "SELECT CODE FROM PFOList WHERE COALESCE(SERVICE, 0) >= 0 ORDER BY rowid");
    while (s.step())
        codes.push_back(s.column(0).toText());
    return codes;
}

// Deletes the plain files and links directly in the directory; a directory that is itself a link is
// not entered.
void deleteFilesIn(const fs::path &dir, ServiceDataDeletion &result)
{
    std::error_code ec;
    // The error_code overloads never throw. A missing directory, or a link to one, deletes
    // nothing.
    if (!fs::is_directory(fs::symlink_status(dir, ec)))
        return;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("."))
            continue;
        const fs::file_status status = entry.symlink_status(ec);
        // symlink_status is used, so a link is removed itself, never its target. Subdirectories
        // and other entry kinds are passed over.
        if (!fs::is_regular_file(status) && !fs::is_symlink(status))
            continue;
        // A failed removal is recorded in `kept` instead of stopping the loop.
        if (fs::remove(entry.path(), ec) && !ec)
            ++result.deleted;
        else
            result.kept.push_back(entry.path().string());
    }
}

} // namespace

// The worker stays paused for the whole call. On an exception the function returns false and
// leaves `*result` untouched.
bool DeleteAllServiceData(TQuillbarrowDataModule &dm, ServiceDataDeletion *result)
{
    ServiceDataDeletion done;
    WorkerPause pause(dm);
    // Stock1 is closed before deleting, so none of its files is held open.
    dm.Stock1.Close();
    try {
        for (const std::string &code : serviceCodes(mainDatabaseOf(dm))) {
            // Codes with no usable file name are skipped without a message.
            if (const auto safe = safeFileName(code))
                deleteFilesIn(fs::path(dm.sDataDirectory) / *safe, done);
        }
    } catch (const std::exception &e) {
        dm.notifier().error("Delete All Data", exceptionText(e));
        return false;
    }
    const bool whole = done.kept.empty();
    if (result)
        *result = std::move(done);
    return whole;
}

} // namespace qb
