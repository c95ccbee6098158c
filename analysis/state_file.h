// A stock's calculation-state files beside its price table: ".qb" (the states after the last day in
// the table), ".tdf" (the same header and states, followed by the pending list of received days not
// yet in the table) and ".ndf" (the new ".tdf" while it is written). Their header, the state block,
// and the replacement of a file by a complete new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file_replacement.h"

namespace qb {

class BinaryReader;
class TechniqueSet;

inline constexpr std::int8_t kStateFileVersion = 5;
// As a first date: none; as the last date fed: a state that cannot be continued.
inline constexpr float kNoDate = 60000.0f;
inline constexpr std::int64_t kStateHeaderSize = 13;

// Offset 0 the version, 1 the pending list's offset (a float), 5 the first date of the table the states
// cover, 9 the last day fed to them (day numbers as floats).
struct StateFileHeader
{
    std::int8_t version = kStateFileVersion;
    float pendingOffset = 0;
    float firstDate = kNoDate;
    float lastDate = 0;
};

// False when the stream ends (or fails) inside the header.
bool readStateHeader(BinaryReader &in, StateFileHeader &header);

// Where the pending list of a file of fileSize bytes begins: the whole part of the offset, when it lies
// after the header and within the file; nullopt for an offset that does not.
std::optional<std::int64_t> pendingListStart(const StateFileHeader &header, std::int64_t fileSize);

// A state file's bytes (a few kilobytes); nullopt when it does not open or cannot be read whole.
std::optional<std::vector<std::uint8_t>> readStateFileBytes(const std::filesystem::path &file);

// A stock's ".tdf" as far as its pending list: the header, and the list's bytes, read through one
// opening (the file is replaced by a rename, so both are of one version of it). The one reader of a
// pending list's file: whoever follows a list, carries it over or looks into it takes it from here.
struct PendingListFile
{
    enum class Read {
        Missing,   // there is no such file
        NotOpened, // it does not open
        NotRead,   // it opened, but could not be read as far as its list (a read error, or a list far
                   // longer than any that is written)
        Read,
    };
    Read read = Read::Missing;
    std::optional<StateFileHeader> header; // none also when the file ends inside it
    // Where the list begins (pendingListStart), and its bytes to the end of the file: none without a
    // header, for an offset outside the file, or when the list could not be read.
    std::optional<std::int64_t> listStart;
    std::vector<std::uint8_t> list;

    // Days may wait in it, whatever CALCD says: its list holds entries, or the file is there and no
    // list can be had from it.
    bool daysMayWait() const { return read != Read::Missing && (!listStart || !list.empty()); }
};
PendingListFile readPendingListFile(const std::filesystem::path &tdf);

// Reads a state file's header and its states into techniques (built from the current parameters);
// bytes after the states are left alone. False when the bytes end early, the version is below 5, a
// state record cannot be read, or a value in them or in their summary is not a finite number
// (none is ever written).
bool readStates(std::span<const std::uint8_t> bytes,
                StateFileHeader &header,
                TechniqueSet &techniques);
// The same from the file; false also when it is missing.
bool readStateFile(const std::filesystem::path &file,
                   StateFileHeader &header,
                   TechniqueSet &techniques);

// A header and state block as written: version 5, the offset of the end of the states (so the pending
// list is empty), the dates, the twenty states.
std::vector<std::uint8_t> encodeStateFile(float firstDate,
                                          float lastDate,
                                          const TechniqueSet &techniques);

// How a file of states alone (no pending list) is replaced: atomically, not flushed file by file.
inline constexpr FileSync kStatesOnly = FileSync::Atomic;

struct StockFiles;
// Saves the states that the stock's table now ends on: the ".qb" first (when it cannot be written it
// is removed, since a state file that does not describe the table must not stay behind it), then, with
// withTdf, the ".tdf" through its ".ndf" (the same bytes: no pending list). Throws FileError. The
// fault point "state files: .qb written" lies between the two. Both are replaced atomically but not
// flushed one by one (kStatesOnly): states without a pending list are checked against the
// table's digest when read and rebuilt when they do not pass, so a power cut costs a recalculation,
// never data; a job that saves many stocks' states flushes the disk once at its end.
void saveStateFiles(const StockFiles &files, std::span<const std::uint8_t> states, bool withTdf);

} // namespace qb
