// What the received-data tests share: a download window that records what the decoder tells it, a
// data module with a decoder and a received file in its data directory, replies built in code, and
// the tables and queue read back as text.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "database/module_fixture_support.h"
#include "platform/binary_io.h"
#include "received/reply_decoder.h"
#include "replies/reply_builder.h"
#include "replies/reply_cuts.h"

namespace qb::test {

class RecordingHost final : public ReplyDecoderHost
{
public:
    void DisplayMessage(const std::string &text) override { lines.push_back(text); }
    void SetProgressRange(int minimum, int maximum) override
    {
        progress.push_back("range " + std::to_string(minimum) + ".." + std::to_string(maximum));
    }
    void SetProgressPosition(int position) override
    {
        progress.push_back(std::to_string(position));
    }
    void ProcessMessages() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }
    bool MakeCsvFile() const override { return makeCsvFile; }

    std::vector<std::string> lines;
    std::vector<std::string> progress; // ranges and positions in order
    int pumps = 0;
    std::function<void()> onPump; // what the window does while the decoder lets it run
    bool makeCsvFile = false;
};

// A stream over the bytes whose reads fail (EIO) after the first `good` of them.
class FailingReads
{
public:
    FailingReads(std::vector<std::uint8_t> bytes, std::size_t good);
    FailingReads(const FailingReads &) = delete;
    FailingReads &operator=(const FailingReads &) = delete;
    std::FILE *file() const { return file_.get(); }

private:
    static ssize_t read(void *cookie, char *buffer, size_t size);
    std::vector<std::uint8_t> bytes_;
    std::size_t good_ = 0;
    std::size_t at_ = 0;
    UniqueFile file_;
};

// Makes the stock's price table refuse its writes: `when` names them ("BEFORE INSERT", "BEFORE UPDATE
// OF CLOSE", ...), and each fails with the message "refused".
void refuseWrites(const std::filesystem::path &table, const std::string &when);

// What another program's writer meets that takes the write lock on its connection without waiting and
// gives it back: "taken", or why it could not.
std::string takeWriteLock(Database &other);

// The group names of a catalogue entry: the given ones first, the rest empty.
std::array<std::string, replies::kGroupCount> groupNames(std::vector<std::string> first = {});

class DecoderFixture : public ModuleFixture
{
public:
    DecoderFixture();

    // Saves the reply as the download's received file and decodes it as the download's receive loop
    // does: block by block, the stop looked at after every block but the first, the end of the reply
    // after the last. Returns whether decoding stopped.
    bool decode(std::span<const std::uint8_t> reply, const replies::Blocks &blocks);
    bool decode(std::span<const std::uint8_t> reply) { return decode(reply, {reply}); }
    // The delisting check over the received file, then the reconciliation.
    bool afterReply();

    // The catalogue's columns of every mainPFO and PFOList row, and the queue file's bytes.
    std::string stockRows();
    std::string serviceRows();
    std::vector<std::uint8_t> queueBytes() const;

    RecordingHost host;
    ReplyDecoder decoder{*dm, host};
    std::filesystem::path receivedFile = data / "20240305120000.rvb";

private:
    std::vector<std::uint8_t> saved_; // what the received file holds
};

} // namespace qb::test
