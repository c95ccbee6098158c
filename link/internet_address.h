// The data server's address as the Internet Download window keeps it: "inet.dat" in the data
// directory holds the text of the address box and a closing NUL. A missing file means the default
// host (the setting "DefaultServer"); a file whose string is longer than 255 characters or has no NUL
// is not read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace qb {

class Notifier;
class TQuillbarrowDataModule;

inline constexpr const char *kInternetAddressFile = "inet.dat";
// The address with its NUL fills at most this many bytes.
inline constexpr std::size_t kAddressBufferSize = 256;

// Reads the file's first NUL-terminated string into buffer. False, with buffer empty, at the end of
// the file before a NUL, for a string that does not fit the address buffer, and after a read error,
// which shows "Watch for NZSE dialling errors!!!!" ("Error Reading String").
bool ReadAddressString(std::FILE *file, std::string &buffer, Notifier &notifier);

// The address for the address box: the default host, or what "inet.dat" holds when it exists. A file
// that cannot be opened or read shows "Unable to load internet address." ("Error Loading inet.dat")
// and gives an empty address.
std::string LoadInternetAddress(TQuillbarrowDataModule &dm);

// Replaces "inet.dat" with the address and its NUL; nothing happens when it cannot be written.
void SaveInternetAddress(TQuillbarrowDataModule &dm, const std::string &address);

} // namespace qb
