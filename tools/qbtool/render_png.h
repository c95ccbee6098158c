// The PNG picture of one paint, through the QPainter canvas when qbtool is built with the GUI.
#pragma once

#include <string>
#include <vector>

#include "graph/graph.h"

namespace qbtool {

// Paints the graph onto a width x height picture and writes it to the file as PNG; the paint's
// messages go to `messages`. False with the reason in `error` when the picture cannot be made or
// written.
bool paintToPng(qb::TqGraph &graph,
                int width,
                int height,
                const std::string &file,
                std::vector<qb::GraphMessage> &messages,
                std::string &error);

} // namespace qbtool
