// What the work of a load reports while it runs: log lines, progress and whether it was told to stop.
// The loader implements it (dating the lines and showing them in its window or on the console); the
// total recalculation and the loading of a received file report through it.
#pragma once

#include <string>

namespace qb {

// The loader's messages and progress as the work of a load reports them.
class LoaderSteps
{
public:
    virtual ~LoaderSteps() = default;
    virtual void DisplayMessage(const std::string &text) = 0; // a log line (dated by the loader)
    virtual void SetupProgress(int maximum) = 0;
    virtual void ShowProgress(int position) = 0;
    virtual bool Terminated() const = 0;
};

} // namespace qb
