// The headless data module of qbtool's subcommands.
#include "data_module_session.h"

#include <algorithm>

#include "database/list_rows.h"
#include "platform/aliases.h"
#include "platform/data_dir.h"

namespace qbtool {

std::filesystem::path dataDirectoryFrom(Context &context)
{
    std::optional<std::string> fromArgs = qb::takeDataDirArgument(context.args);
    qb::Registry registry;
    qb::Aliases aliases(registry);
    return qb::chooseDataDirectory(
        {fromArgs, qb::processEnvironment, [&] { return aliases.find(qb::kDataAlias); }});
}

std::optional<int> listRowOf(qb::Database &db, const std::string &code)
{
    const std::vector<qb::ListRow> lists = qb::readListRows(db);
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const qb::ListRow &l) {
        return l.code == code;
    });
    if (found == lists.end())
        return std::nullopt;
    return static_cast<int>(found - lists.begin()) + 1;
}

DataModuleSession::DataModuleSession(Context &context,
                                     const std::filesystem::path &dir,
                                     WhenStopped whenStopped)
{
    qb::enterDataDirectory(dir);
    registry_ = std::make_unique<qb::Registry>();
    dm_ = std::make_unique<qb::TQuillbarrowDataModule>(qb::DataModuleEnvironment{dir,
                                                                                 context.notifier,
                                                                                 context.clock,
                                                                                 *registry_,
                                                                                 context.mainThread,
                                                                                 context.locale,
                                                                                 &hooks_});
    dm_->QuillbarrowDataModuleCreate();
    if (dm_->startUpStopped() && whenStopped == WhenStopped::Throw)
        throw qb::DatabaseUnavailable("The data module could not start in " + dir.string());
}

qb::Database &DataModuleSession::db()
{
    return dm_->mainDatabase();
}

} // namespace qbtool
