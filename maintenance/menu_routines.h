// Two routines of the maintenance menu that work over the data module directly: the total
// recalculation of every stock and the test request written to a file.
#pragma once

namespace qb {

class ProgressSink;
class TQuillbarrowDataModule;

// Brings every stock of the main stock list up to date and recalculates it, adding its key to `list`
// before it, then "Complete", or "Complete with errors..." when any step reported an error.
void TotalRecalculation(TQuillbarrowDataModule &dm, ProgressSink &list);

// Writes the test request "com2x.rcv" of every stock: adds the RECEIVED of the list "NZSE" to `list`
// ("Unable to locate NZSE" and nothing written when there is none), runs the writer with `list`
// attached as the data module's progress log, then adds "Complete".
void TestTransmitToFile(TQuillbarrowDataModule &dm, ProgressSink &list);

} // namespace qb
