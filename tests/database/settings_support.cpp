// A settings store broken for the tests of its failures.
#include "database/settings_support.h"

#include "platform/database.h"

namespace qb::test {

void breakSettingsStore(const std::filesystem::path &file)
{
    Database db(file);
    db.exec("DROP TABLE reg_values; DROP TABLE reg_keys;");
}

} // namespace qb::test
