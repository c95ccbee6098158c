// The serial-port view's data: how the port of the modem settings is set up, as the names of a
// device control block and its five time-outs with their values. The termios state stands in for
// the block: each field that termios has is taken from it, every other field is 0. The port is
// opened exclusively, read and closed; nothing is changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qb {

class TQuillbarrowDataModule;

// The fields of the view in their order: the 28 of the control block, then the five time-outs.
inline constexpr std::size_t kDeviceControlFields = 28;
inline constexpr std::size_t kPortViewFields = kDeviceControlFields + 5;
inline constexpr std::array<const char *, kPortViewFields> kPortViewNames = {
    "DCBlength",
    "BaudRate",
    "fBinary",
    "fParity",
    "fOutxCtsFlow",
    "fOutxDsrFlow",
    "fDtrControl",
    "fDsrSensitivity",
    "fTXContinueOnXoff",
    "fOutX",
    "fInX",
    "fErrorChar",
    "fNull",
    "fRtsControl",
    "fAbortOnError",
    "fDummy2",
    "wReserved",
    "XonLim",
    "XoffLim",
    "ByteSize",
    "Parity",
    "StopBits",
    "XonChar",
    "XoffChar",
    "ErrorChar",
    "EofChar",
    "EvtChar",
    "wReserved1",
    "ReadIntervalTimeout",
    "ReadTotalTimeoutMultiplier",
    "ReadTotalTimeoutConstant",
    "WriteTotalTimeoutMultiplier",
    "WriteTotalTimeoutConstant",
};

// The values in the order of kPortViewNames.
using PortView = std::array<std::uint32_t, kPortViewFields>;

// The port number of "phone.dat" (its first two bytes); nullopt after the error box "Unable to open
// phone.dat for reading." ("File Open Error").
std::optional<int> ReadViewedPort(TQuillbarrowDataModule &dm);

// Opens COM<port> (the device of the setting "CommDevice<port>") exclusively, reads how it is set up
// and closes it. A call that fails is reported through ReportCommError with its box ("CreateFile",
// "GetCommState", "GetCommTimeouts"; "CloseHandle" only reports, the values stand): nullopt when no
// values were read.
std::optional<PortView> ReadPortView(TQuillbarrowDataModule &dm, int port);

} // namespace qb
