// The SMS alert upload's reply decoder: the server's answer, block by block, as the alerts it now
// holds for the account; each returned alert rewrites its row of the table "sms" or, for an alert
// the table does not have, is added for its stock. Every field must lie whole in its block.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "link/block_consumer.h"
#include "platform/sql_value.h"

namespace qb {

class Database;
class TQuillbarrowDataModule;

// Where a returned ABBREVPFO and SMSPHONE must end: the widths of their columns.
inline constexpr std::size_t kReturnedAbbrevPfoLimit = 20;
inline constexpr std::size_t kReturnedSmsPhoneLimit = 50;

class SmsReplyDecoder final : public BlockConsumer
{
public:
    // ReplyState values.
    static constexpr int SMS_HEADER = 0;
    static constexpr int SMS_ABBREVPFO = 1;
    static constexpr int SMS_STOP = 2;
    static constexpr int SMS_UNIQUEID = 3;
    static constexpr int SMS_SMSPHONE = 4;
    static constexpr int SMS_EXPIRE = 5;
    static constexpr int SMS_STARTGAIN = 6;
    static constexpr int SMS_STOPLOSS = 7;
    static constexpr int SMS_STATUSCODE = 8;
    static constexpr int SMS_END = 9;

    // display: one line of the window's log.
    SmsReplyDecoder(TQuillbarrowDataModule &dm, std::function<void(const std::string &)> display);

    // Before an upload: the header comes next, nothing stopped, no block seen.
    void Reset();
    // Decodes one block's data, going on from the state the previous block left.
    void UpdateDataWithRxBuffer(std::span<const std::uint8_t> data);
    // Applies the alert held in the Returned members to "sms"; true while decoding goes on.
    bool LoadSmsReturn();

    // BlockConsumer: the block's data; at the reply's last block the alert list must have ended.
    void UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer,
                                std::int32_t receivedByteTotal) override;
    bool bUpdateStopped() const override { return StopFlag; }

    // The alert being decoded.
    std::string ReturnedAbbrevPfo;
    std::string ReturnedSmsPhone;
    std::int32_t ReturnedUniqueId = 0;
    std::int32_t ReturnedStatusCode = 0;
    float ReturnedExpire = 0;
    float ReturnedStartGain = 0;
    float ReturnedStopLoss = 0;

    bool StopFlag = false;
    int ReplyState = SMS_HEADER;
    // Reply blocks handed to the decoder since Reset.
    int BlocksDecoded = 0;

private:
    void decodeFields(std::span<const std::uint8_t> data);
    // Logs "<routine> Exception type <kind>" and the message, and stops decoding.
    void stopOn(const std::string &routine, const std::exception &e);
    void editReturnedAlert(Database &db);
    void appendReturnedAlert(Database &db,
                             const std::string &listCode,
                             const std::string &abbrev,
                             const Value &service);

    TQuillbarrowDataModule &dm_;
    std::function<void(const std::string &)> display_;
};

} // namespace qb
