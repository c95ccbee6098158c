// The stock view's page commands made and handed out at start-up: set into the view's popup menus
// and into the main window's commands that the view carries out.
#pragma once

#include <functional>
#include <string>

namespace qb::ui {

struct MainFormTargets;
struct ViewEnvironment;
class TViewQuillbarrow;

// Makes the commands (children of the view) and sets them into the view and the targets (the view's
// "Internet..." takes the targets' Internet Download, set before). `status`
// shows a text in the main window's status bar; `movieButton` sets its Movie button's Down state.
void addViewPageCommands(TViewQuillbarrow &view,
                         const ViewEnvironment &env,
                         MainFormTargets &targets,
                         std::function<void(const std::string &)> status,
                         std::function<void(bool)> movieButton);

} // namespace qb::ui
