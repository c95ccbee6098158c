// The days that each reply carried for a stock, in the main database, by the number its received file
// took as its decode began (the order the replies came: ARRIVAL of the account of waiting entries),
// so that a day of an earlier reply that comes in after a later reply's never replaces it, whichever
// program or path brings either in and however their decodes overlap. A reply's days are recorded
// once a stock has taken them (into its table, or its pending list). A span is needed only while a
// reply numbered before it may still bring days, that is while the account names a received file
// numbered before it (a decode not ended, an entry waiting); the rest are dropped.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/day_spans.h"

namespace qb {

class Database;

inline constexpr const char *kReplyDaySpansTable = "ReplyDaySpans";

// Makes the table when it is missing (the account of waiting entries makes it with its own).
void makeReplyDaySpans(Database &main);
// In a transaction of its own (a savepoint within the caller's): the reply numbered `arrival` carried
// these days for the stock.
void recordReplyDays(Database &main,
                     const std::string &abbrevPfo,
                     std::int64_t arrival,
                     const DaySpan &days);
// Whether a reply numbered before `arrival` may still bring days (the account names its received
// file): only then are the days the reply numbered `arrival` carries worth recording. No reply numbered
// before it comes to be owed later: every decode that begins takes a number after the others'.
bool earlierReplyOwed(Database &main, std::int64_t arrival);
// The days that replies numbered after `arrival` carried for the stock.
DaySpans daysOfLaterReplies(Database &main, const std::string &abbrevPfo, std::int64_t arrival);
// Within the caller's transaction: the stock's spans go with it to its new key (moveReplyDays), or
// are copied to the key its history was merged into, which keeps its own (copyReplyDays).
void moveReplyDays(Database &main, const std::string &fromKey, const std::string &toKey);
void copyReplyDays(Database &main, const std::string &fromKey, const std::string &toKey);
// In a transaction of its own: drops the spans that no reply still owed came before.
void dropReplyDaysNoLongerNeeded(Database &main);

} // namespace qb
