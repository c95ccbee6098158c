// The state digest and its one-row table in the price-table file.
#include "analysis/state_digest.h"

#include <bit>

#include "platform/database.h"

namespace qb {

namespace {

constexpr const char *kDigestTable = "statedigest";

std::int64_t storedForm(std::span<const std::uint8_t> stateFile)
{
    // The unsigned digest is kept as the signed 64-bit value with the same bits. Both the stored
    // value and the one compared against go through this same conversion, so a digest above the
    // signed range still matches bit for bit.
    return std::bit_cast<std::int64_t>(stateDigest(stateFile));
}

} // namespace

std::uint64_t stateDigest(std::span<const std::uint8_t> bytes)
{
    // FNV-1a 64-bit offset basis and prime: each byte is XORed in, then multiplied, wrapping
    // modulo 2^64. An empty span gives the basis itself.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

void storeStateDigest(Database &db, std::span<const std::uint8_t> stateFile)
{
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kDigestTable + "(DIGEST INTEGER NOT NULL)");
    // Emptying the table before the insert keeps it at one row; stateDigestMatches accepts exactly
    // one.
    db.exec(std::string("DELETE FROM ") + kDigestTable);
    db.cached(std::string("INSERT INTO ") + kDigestTable + "(DIGEST) VALUES(?1)")
        .bindInteger(1, storedForm(stateFile))
        .run();
}

void dropStateDigest(Database &db)
{
    // With no table there is no digest to remove, and a DELETE on it would fail.
    if (db.tableExists(kDigestTable))
        db.exec(std::string("DELETE FROM ") + kDigestTable);
}

bool stateDigestMatches(Database &db, std::span<const std::uint8_t> stateFile)
{
    if (!db.tableExists(kDigestTable))
        return false;
    Statement &read = db.cached(std::string("SELECT DIGEST FROM ") + kDigestTable);
    int rows = 0;
    bool matches = false;
    while (read.step()) {
        ++rows;
        // Each row overwrites the result; it counts only when exactly one row was read.
        matches = read.columnInteger(0) == storedForm(stateFile);
    }
    // Resets the cached statement so the next call can step it again.
    read.reset();
    // Zero rows (after dropStateDigest) or several rows never match.
    return rows == 1 && matches;
}

} // namespace qb
