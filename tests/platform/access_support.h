// Databases that cannot be reached, for the tests that they are not taken for damaged ones: a lock
// held by another connection (with a short busy timeout, so that the test does not wait ten seconds),
// and files without permissions. Tests that run as root (as CI may) would read any file, so a part
// that needs permissions to hold runs in a child process that gave up root's powers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/database.h"

namespace qb::test {

// While it lives, connections opened wait only a moment for a lock.
class ShortBusyTimeout
{
public:
    ShortBusyTimeout() { Database::setBusyTimeout(std::chrono::milliseconds(20)); }
    ~ShortBusyTimeout() { Database::setBusyTimeout(std::chrono::seconds(10)); }
    ShortBusyTimeout(const ShortBusyTimeout &) = delete;
    ShortBusyTimeout &operator=(const ShortBusyTimeout &) = delete;
};

// Makes db hold its file locked against every other connection, readers too, until it closes.
void holdExclusively(Database &db);

// Runs body as a user without root's powers: in a child process as "nobody" when the tests run as
// root, else here. The child's failed expectations fail the test. Files the body must write need to
// be writable by that user (see openToEveryone). The body must not use SQLite connections opened
// before it.
void runUnprivileged(const std::function<void()> &body);

// Lets every user read, write and enter the path and everything under it.
void openToEveryone(const std::filesystem::path &path);

} // namespace qb::test
