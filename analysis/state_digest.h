// The digest of a stock's ".qb", kept in the stock's price-table file and written in the transaction
// that makes the table what the states describe. States whose digest is not the stored one were not
// written for the table as it is: damaged since, or left behind by a crash between the table's commit
// and the writing of the file. They are then not continued but recalculated.
#pragma once

#include <cstdint>
#include <span>

namespace qb {

class Database;

// A 64-bit digest of the bytes (FNV-1a): it tells damaged bytes from whole ones, nothing more.
std::uint64_t stateDigest(std::span<const std::uint8_t> bytes);

// Stores the digest of the state file's bytes in the price-table file of db (the caller holds the
// write transaction in which the table's rows change).
void storeStateDigest(Database &db, std::span<const std::uint8_t> stateFile);

// Removes the stored digest: no states pass for the table's until storeStateDigest stores one again.
void dropStateDigest(Database &db);

// True when the price-table file of db holds the digest of these bytes.
bool stateDigestMatches(Database &db, std::span<const std::uint8_t> stateFile);

} // namespace qb
