// The price CSV files of the data module. The export writes one row per price row, without a title:
// prefix,yyyymmdd,open,low,high,close,volume and CR LF, prices to 7 significant digits with '.'. The
// import reads a file with a title row into one stock's price table (see price_csv_import.h), brings
// the stock's RECDATE and PRICE up to date, and recalculates the stock and its transactions.
#pragma once

#include <cstdio>
#include <string>

#include "maintenance/price_csv_import.h"

namespace qb {

class Table;
class TQuillbarrowDataModule;

// Writes the data set's rows from its current row to its end into the stream, its fields taken by
// position (date, open, low, high, close, volume; a volume that is no integer is written as 0). False
// after the "AddToCSVFile" box; the rows before the failure stay written.
bool AddToCSVFile(TQuillbarrowDataModule &dm,
                  std::FILE *stream,
                  Table &dataSet,
                  const std::string &prefix);

// Imports the file into the stock's own table, opened for it (with its pending days applied) under the
// stock's lock, whatever Stock1 held before. Rows that cannot be read are shown (three boxes at most,
// then one box with the number of the others) and skipped; an empty file, one holding only its title
// row, and one without a close column say that nothing was imported. The stock is recalculated and its
// transactions reconciled afterwards, also when the file could not be read. A key that is not in the
// main stock list is reported and nothing is read.
PriceCsvImport ReadCSVFile(TQuillbarrowDataModule &dm,
                           const std::string &abbrevPfo,
                           const std::string &fileName);

} // namespace qb
