// qbtool serial-view: how the port of the modem settings is set up.
//   serial-view --data-dir DIR
// Prints the caption line "COM<n>" for the port of "phone.dat", then one line "NAME VALUE" per field
// of the view in its order. Exit status 1 when "phone.dat" cannot be read or the port cannot be
// opened or read (the message on stderr).
#include <cstdio>

#include "command.h"
#include "data_module_session.h"
#include "link/port_view.h"
#include "options.h"

namespace qbtool {
namespace {

constexpr const char *kSerialView = "serial-view";
constexpr const char *kSerialViewUsage = "--data-dir DIR";

int runSerialView(Context &context)
{
    const std::filesystem::path dir = dataDirectoryFrom(context);
    if (!context.args.empty())
        return usageError(Command{kSerialView, kSerialViewUsage, "", {}});
    DataModuleSession session(context, dir);
    qb::TQuillbarrowDataModule &dm = session.dm();
    const std::optional<int> port = qb::ReadViewedPort(dm);
    if (!port)
        return 1;
    std::printf("COM%d\n", *port);
    const std::optional<qb::PortView> view = qb::ReadPortView(dm, *port);
    if (!view)
        return 1;
    for (std::size_t i = 0; i < view->size(); ++i)
        std::printf("%s %u\n", qb::kPortViewNames[i], (*view)[i]);
    return 0;
}

QB_COMMAND(kSerialView,
           kSerialViewUsage,
           "prints how the port of phone.dat is set up, as the serial-port view shows it",
           runSerialView);

} // namespace
} // namespace qbtool
