// Every modal dialog that a command opens is run through one DialogRunner: the program shows it
// modally, tests answer it from a script.
#pragma once

class QDialog;

namespace qb::ui {

class DialogRunner
{
public:
    virtual ~DialogRunner() = default;
    // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int run(QDialog &dialog) = 0;
};

// The program's runner: QDialog::exec().
class ModalDialogRunner final : public DialogRunner
{
public:
    int run(QDialog &dialog) override;
};

} // namespace qb::ui
