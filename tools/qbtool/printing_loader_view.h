// The loader's window for qbtool: its lines printed on stdout; the bar and the button are not shown.
#pragma once

#include <cstdio>
#include <string>

#include "database/loader_view.h"

namespace qbtool {

class PrintingLoaderView final : public qb::LoaderView
{
public:
    bool LoaderViewShown() const override { return true; }
    void AddLoaderLine(const std::string &line) override { std::printf("%s\n", line.c_str()); }
    void SetLoaderProgressRange(int, int) override {}
    void SetLoaderProgress(int) override {}
    void SetWaitButton() override {}
    void SetCloseButton() override {}
};

} // namespace qbtool
