// What the uninstaller tests build on: a report that records everything, and an installation laid out
// in a temporary directory the way the main program leaves one (data directory with its database and
// list subdirectories, aliases and settings in a real settings store, a menu folder, a desktop file).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "uninstall/uninstall_report.h"
#include "uninstall/uninstaller.h"

namespace qb::uninstall::test {

namespace fs = std::filesystem;

class RecordingReport final : public UninstallReport
{
public:
    void addLogLine(std::string_view line) override { lines.emplace_back(line); }
    void setProgressRange(int count) override { ranges.push_back(count); }
    void stepProgress() override;
    bool askYesNo(std::string_view caption, std::string_view text) override;
    void showError(std::string_view caption, std::string_view text) override;

    bool answer = true;
    std::vector<std::string> lines;
    std::vector<std::string> boxes; // "<caption>: <text>", questions included
    std::vector<int> ranges;
    int steps = 0;
    std::function<void(int)> onStep; // called with the number of steps so far
};

inline constexpr const char *kProductKey = "\\SOFTWARE\\Orvelle Systems Ltd\\Quillbarrow";

class Installation
{
public:
    Installation();

    const fs::path &root() const { return tmp.path(); }
    fs::path home() const { return root() / "home"; }
    fs::path data() const { return home() / ".local/share/Quillbarrow"; }
    fs::path store() const
    {
        return home() / ".config/Orvelle Systems Ltd/Quillbarrow/registry.db";
    }
    fs::path applications() const { return home() / ".local/share/applications"; }
    fs::path desktop() const { return home() / "Desktop"; }
    UninstallPlaces places() const;

    // A list subdirectory of the data directory with files, and its alias.
    void addList(const std::string &code, const std::vector<std::string> &files);
    void setAlias(const std::string &name, const std::string &directory);
    void setProductSettings();

    // Every alias with its directory, and every value of the product key and below it.
    std::map<std::string, std::string> aliases() const;
    bool productKeyExists() const;

private:
    qb::test::TempDir tmp;
};

void writeFile(const fs::path &path, const std::string &text = "x");
// Every path below dir (links not followed) with its kind and size, for before-and-after comparisons;
// the settings store's -wal and -shm files are left out.
std::vector<std::string> treeOf(const fs::path &dir);

} // namespace qb::uninstall::test
