// The data server's address as the Internet Download window keeps it: "inet.dat" in the data
// directory holds the text of the address box and a closing NUL. A missing file means the default
// host (the setting "DefaultServer"); a file whose string is longer than 255 characters or has no NUL
// is not read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qb {

class Notifier;
class TQuillbarrowDataModule;

inline constexpr const char *kInternetAddressFile = "inet.dat";
// The address with its NUL fills at most this many bytes.
inline constexpr std::size_t kAddressBufferSize = 256;

// What a read error shows ("Error Reading String") in the Internet Download window and in the SMS
// alert upload window.
inline constexpr const char *kDownloadAddressReadError = "Watch for NZSE dialling errors!!!!";
inline constexpr const char *kSmsAddressReadError = "Unable to read file string";

// Reads the file's first NUL-terminated string into buffer. False, with buffer empty, at the end of
// the file before a NUL, for a string that does not fit the address buffer, and after a read error,
// which shows readError ("Error Reading String").
bool ReadAddressString(std::FILE *file,
                       std::string &buffer,
                       Notifier &notifier,
                       std::string_view readError = kDownloadAddressReadError);

// The address for the address box: the default host, or what "inet.dat" holds when it exists. A file
// that cannot be opened or read shows "Unable to load internet address." ("Error Loading inet.dat")
// and gives an empty address.
std::string LoadInternetAddress(TQuillbarrowDataModule &dm,
                                std::string_view readError = kDownloadAddressReadError);

// Replaces "inet.dat" with the address and its NUL; false when it cannot be written.
bool SaveInternetAddress(TQuillbarrowDataModule &dm, const std::string &address);

} // namespace qb
