// "inet.dat": the server address file.
#include "link/internet_address.h"

#include <filesystem>

#include "database/data_module.h"
#include "database/settings_records.h"
#include "platform/binary_io.h"
#include "platform/notifier.h"

namespace qb {

namespace {

// MakeDataPath rewrites its argument in place, so the bare file name is copied first and then
// turned into the path in the data directory.
std::string addressFilePath(const TQuillbarrowDataModule &dm)
{
    std::string path = kInternetAddressFile;
    dm.MakeDataPath(path);
    return path;
}

} // namespace

bool ReadAddressString(std::FILE *file,
                       std::string &buffer,
                       Notifier &notifier,
                       std::string_view readError)
{
    // The buffer is cleared before reading and is assigned only after a NUL, so every false return
    // leaves it empty.
    buffer.clear();
    std::string text;
    for (;;) {
        const int c = std::fgetc(file);
        // Reaching the end of the file before a NUL fails without a box; only a stream error shows
        // readError.
        if (c == EOF) {
            if (std::ferror(file))
                notifier.error("Error Reading String", readError);
            return false;
        }
        if (c == 0)
            break;
        // This check keeps at most 255 characters and leaves the 256th byte for the NUL. With 255
        // characters held, 255 + 1 >= 256, so a 256th character fails the read.
        if (text.size() + 1 >= kAddressBufferSize)
            return false;
        text.push_back(static_cast<char>(c));
    }
    buffer = std::move(text);
    return true;
}

std::string LoadInternetAddress(TQuillbarrowDataModule &dm, std::string_view readError)
{
    const std::string path = addressFilePath(dm);
    std::error_code error;
    // The error_code form does not throw, so a path that cannot be checked is treated as missing
    // and gives the default host.
    if (!std::filesystem::exists(path, error))
        return GetDefaultServer(dm.registry());
    std::string buffer;
    const UniqueFile file = openFile(path, "rb");
    // A file that cannot be opened leaves the buffer as constructed, and a failed read leaves it
    // cleared, so both cases return an empty address.
    if (!file || !ReadAddressString(file.get(), buffer, dm.notifier(), readError))
        dm.notifier().error("Error Loading inet.dat", "Unable to load internet address.");
    return buffer;
}

bool SaveInternetAddress(TQuillbarrowDataModule &dm, const std::string &address)
{
    UniqueFile file = openFile(addressFilePath(dm), "wb");
    if (!file)
        return false;
    // Writing size() + 1 bytes from c_str() stores the closing NUL that ReadAddressString stops
    // at.
    const bool written = std::fwrite(address.c_str(), 1, address.size() + 1, file.get())
                         == address.size() + 1;
    // The handle is released so fclose's result can be checked. A failed close fails the save even
    // when every byte was written.
    return std::fclose(file.release()) == 0 && written;
}

} // namespace qb
