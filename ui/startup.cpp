// Start-up steps and the end of the program.
#include "ui/startup.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "database/data_module.h"
#include "database/data_version.h"
#include "platform/errors.h"
#include "ui/dialog_runner.h"
#include "ui/disclaimer_form.h"
#include "ui/help_key.h"
#include "ui/help_service.h"
#include "ui/link/dial_server_form.h"
#include "ui/link/internet_download_form.h"
#include "ui/link/sms_upload_form.h"
#include "ui/main_form.h"
#include "ui/maintenance/maintenance_targets.h"
#include "ui/perform_selection.h"
#include "ui/select_dialog.h"
#include "ui/splash_screen.h"
#include "ui/stock_dialog_targets.h"
#include "ui/text_codec.h"
#include "ui/ui_data_module_hooks.h"
#include "ui/view/view_page_commands.h"
#include "ui/view/view_quillbarrow.h"
#include "ui/view/view_targets.h"
#include "ui/window_notifier.h"
#include "view/portfolio_lists.h"

namespace qb::ui {

namespace {

constexpr int kFailed = 1;

// The data module with its destruction handler run before it goes, whichever way the program ends.
struct DataModuleDeleter
{
    void operator()(TQuillbarrowDataModule *dm) const
    {
        dm->QuillbarrowDataModuleDestroy();
        delete dm;
    }
};
using DataModulePtr = std::unique_ptr<TQuillbarrowDataModule, DataModuleDeleter>;

// Steps 9 to 13, once the main window and the data module exist.
int runWithMainWindow(const StartupEnvironment &env, TMainForm &mainForm)
{
    const std::filesystem::path rebootMarker = env.dataDirectory / "reboot.txt";
    if (std::filesystem::exists(rebootMarker)) {
        env.notifier
            .information("Install not Complete",
                         "Quillbarrow requires that the computer must be restarted prior to "
                         "first time use.");
        std::error_code ignored;
        std::filesystem::remove(rebootMarker, ignored);
        return 0;
    }

    {
        TDisclaimerForm disclaimer(env.help);
        if (env.dialogs.run(disclaimer) != QDialog::Accepted)
            return 0;
    }

    if (GetAccountId(env.registry) == 0)
        env.notifier
            .information("No Data",
                         "You currently have no data. To get data go to main menu item File "
                         "and then select Internet Download...");

    env.notifier.setOwner(&mainForm);
    env.messageLoop(mainForm);
    env.notifier.setOwner(nullptr);
    return 0;
}

} // namespace

int runStartup(const StartupEnvironment &env)
{
    const HelpKey helpKey(env.help);
    auto splash = std::make_unique<TSplashScreen>(env.splashPicture);
    splash->centreOnScreen();
    splash->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    env.notifier.setOwner(splash.get());

    env.help.setHelpDirectory(HelpService::installedHelpDirectory());
    QApplication::setApplicationDisplayName("Quillbarrow");

    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>(MainFormEnvironment{env.registry,
                                                                   env.notifier,
                                                                   env.dialogs,
                                                                   env.help,
                                                                   env.clock,
                                                                   env.locale});
    } catch (const std::exception &e) {
        env.notifier.error("Main Form Error", exceptionText(e));
        env.notifier.setOwner(nullptr);
        return kFailed;
    }

    UiDataModuleHooks hooks(*mainForm);
    DataModulePtr dm;
    try {
        dm.reset(new TQuillbarrowDataModule(DataModuleEnvironment{env.dataDirectory,
                                                                  env.notifier,
                                                                  env.clock,
                                                                  env.registry,
                                                                  env.mainThread,
                                                                  env.locale,
                                                                  &hooks}));
        dm->QuillbarrowDataModuleCreate();
    } catch (const std::exception &e) {
        env.notifier.error("TQuillbarrowDataModule Error", exceptionText(e));
        env.notifier.setOwner(nullptr);
        return kFailed;
    }
    // A data module without its database has shown why; nothing the program does can work.
    if (!dm->QuillbarrowDb) {
        env.notifier.setOwner(nullptr);
        return kFailed;
    }
    mainForm->SetDataModule(dm.get());
    PortfolioLists lists(*dm);
    MainFormTargets targets;
    addDataModuleTargets(targets, *dm);
    const DialogEnvironment dialogEnv{*dm, env.help, lists};
    addStockDialogTargets(targets, *mainForm, dialogEnv, env.dialogs);
    addMaintenanceTargets(targets, *mainForm, *dm, env.dialogs, env.help);
    // The stock view: the main window's one child window, maximised, for the whole run.
    const ViewEnvironment viewEnv{*dm,
                                  env.notifier,
                                  env.dialogs,
                                  env.help,
                                  lists,
                                  env.registry,
                                  env.locale,
                                  mainForm.get(),
                                  mainForm.get()};
    auto *view = new TViewQuillbarrow(viewEnv);
    const QPointer<QMdiSubWindow> viewWindow = mainForm->AddStockView(view);
    // The signal search's windows, each once for the whole run. The search window stays above the
    // main window.
    auto PerformSelection = std::make_unique<TPerformSelection>(*dm, mainForm.get());
    auto Select = std::make_unique<TSelect>(SelectionDialogEnvironment{*dm,
                                                                       env.dialogs,
                                                                       env.help,
                                                                       mainForm->imageList()},
                                            mainForm.get());
    view->setSearchWindows(Select.get(), PerformSelection.get());
    // The Internet Download window, once for the whole run: the main window's command and button and
    // the tree's "Internet..." show it modally.
    auto InternetDownload = std::make_unique<TInternetDownload>(dialogEnv,
                                                                env.dialogs,
                                                                mainForm.get());
    targets.internetDownload = [&env, window = InternetDownload.get()] { env.dialogs.run(*window); };
    // SMS Alert Upload: a window without owner for each showing.
    targets.smsAlertUpload = [&env, module = dm.get()] {
        TSmsUploadForm SmsUploadForm(*module);
        env.dialogs.run(SmsUploadForm);
    };
    addStockViewTargets(targets, *view);
    TMainForm *main = mainForm.get();
    addViewPageCommands(
        *view,
        viewEnv,
        targets,
        [main](const std::string &text) { main->SetStatusBarText(fromSingleByte(text)); },
        [main](bool down) { main->toolButton(8)->setChecked(down); });
    mainForm->SetTargets(std::move(targets));

    splash.reset();
    env.notifier.setOwner(nullptr);
    // The dial-up download window, made last for the whole run; its making reads the modem settings.
    // No command shows it.
    auto DialServer = std::make_unique<TDialServer>(dialogEnv, env.dialogs, mainForm.get());

    int status = kFailed;
    try {
        status = runWithMainWindow(env, *mainForm);
    } catch (const std::exception &e) {
        env.notifier.setOwner(nullptr);
        env.notifier.error("Quillbarrow", exceptionText(e));
    }
    mainForm->SetTargets({});
    delete viewWindow; // before the portfolio lists it follows go
    DialServer.reset();
    InternetDownload.reset();
    Select.reset();
    PerformSelection.reset();
    mainForm->SetDataModule(nullptr);
    hooks.StopLoader(); // a loader uses the data module to its end
    dm.reset();
    return status;
}

} // namespace qb::ui
