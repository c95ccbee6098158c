// The window that a recalculation of every stock (or a load of received data) reports to: its list of
// progress lines, its progress bar and its Cancel button, which reads "Wait..." while the work runs and
// "Close" when it has ended, and then closes the window. A worker calls these on the main thread.
#pragma once

#include <string>

namespace qb {

class LoaderView
{
public:
    virtual ~LoaderView() = default;
    // Whether the window is shown; a loader writes its lines to the status bar while it is not.
    virtual bool LoaderViewShown() const = 0;
    // Adds the line and scrolls so that the newest lines are in view.
    virtual void AddLoaderLine(const std::string &line) = 0;
    virtual void SetLoaderProgressRange(int minimum, int maximum) = 0;
    virtual void SetLoaderProgress(int position) = 0;
    // The Cancel button reads "Wait...".
    virtual void SetWaitButton() = 0;
    // The Cancel button reads "Close", and pressing it closes the window.
    virtual void SetCloseButton() = 0;
};

} // namespace qb
