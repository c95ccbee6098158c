// The recording report and the installation fixture.
#include "uninstall_fixture.h"

#include <algorithm>
#include <fstream>

#include "platform/aliases.h"
#include "platform/registry.h"

namespace qb::uninstall::test {

// The count goes up before onStep runs, so a hook that reacts to 2 sees the second step already
// counted.
void RecordingReport::stepProgress()
{
    ++steps;
    if (onStep)
        onStep(steps);
}

// The question is stored in the same "caption: text" form as errors, so one list shows both in
// order; the reply is answer, true unless a test sets it.
bool RecordingReport::askYesNo(std::string_view caption, std::string_view text)
{
    boxes.push_back(std::string(caption) + ": " + std::string(text));
    return answer;
}

void RecordingReport::showError(std::string_view caption, std::string_view text)
{
    boxes.push_back(std::string(caption) + ": " + std::string(text));
}

// Parent directories are made first, so a name like "charts/week.png" also makes charts; the
// default text "x" gives the "file 1" sizes that trees expect.
void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Entries are sorted at the end, so iteration order never matters. symlink_status reports a link
// as "link" without following it. The -wal and -shm files are skipped so that a settings store's
// journal files do not break comparisons.
std::vector<std::string> treeOf(const fs::path &dir)
{
    std::vector<std::string> tree;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().string();
        if (name.ends_with("-wal") || name.ends_with("-shm"))
            continue;
        const fs::file_status status = it->symlink_status();
        std::string kind;
        if (fs::is_symlink(status))
            kind = "link";
        else if (fs::is_directory(status))
            kind = "dir";
        else
            kind = "file " + std::to_string(fs::file_size(it->path()));
        tree.push_back(name + " " + kind);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

// The layout holds the main database and mast.db in the data directory, one desktop file in the
// menu folder and one on the desktop, and the "Quillbarrow" alias that points at the data
// directory.
Installation::Installation()
{
    fs::create_directories(data());
    fs::create_directories(desktop());
    writeFile(data() / "Quillbarrow.db", "main database");
    writeFile(data() / "mast.db", "template");
    writeFile(applications() / "Quillbarrow" / "Quillbarrow.desktop");
    writeFile(desktop() / "Quillbarrow.desktop");
    setAlias("Quillbarrow", data().string());
}

UninstallPlaces Installation::places() const
{
    return UninstallPlaces{store(), applications(), desktop(), home()};
}

// An empty files list still makes the directory. The alias takes the code as its name and points
// at the subdirectory.
void Installation::addList(const std::string &code, const std::vector<std::string> &files)
{
    fs::create_directories(data() / code);
    for (const std::string &file : files)
        writeFile(data() / code / file);
    setAlias(code, (data() / code).string());
}

void Installation::setAlias(const std::string &name, const std::string &directory)
{
    Registry registry(store());
    Aliases(registry).add(name, directory);
}

// The product key gets values at several depths below it, so a removal must delete a whole tree of
// keys and not just one.
void Installation::setProductSettings()
{
    Registry registry(store());
    registry.setRootKey(RootKey::LocalMachine);
    registry.OpenKey(kProductKey, true);
    registry.WriteFloat("Version", 4.2);
    registry.OpenKey("2.0", true);
    registry.WriteString("Selection", "settings");
    registry.OpenKey("Deeper\\Still\\Further\\Down", true);
    registry.WriteInteger("Level", 6);
}

// The file's existence is checked before a Registry is opened on it, so a removed store reads as
// no aliases.
std::map<std::string, std::string> Installation::aliases() const
{
    std::map<std::string, std::string> all;
    if (!fs::exists(store()))
        return all;
    Registry registry(store());
    for (auto &[name, directory] : Aliases(registry).list())
        all[name] = directory;
    return all;
}

// As with aliases, a missing store file gives false without the store being opened.
bool Installation::productKeyExists() const
{
    if (!fs::exists(store()))
        return false;
    Registry registry(store());
    registry.setRootKey(RootKey::LocalMachine);
    return registry.KeyExists(kProductKey);
}

} // namespace qb::uninstall::test
