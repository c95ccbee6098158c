// The SMS alert upload's reply decoder and the returned alerts it applies to "sms".
#include "link/sms_reply_decoder.h"

#include <limits>

#include "database/data_module.h"
#include "database/schema.h"
#include "platform/binary_io.h"
#include "platform/currency.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/table_def.h"

namespace qb {

namespace {

// A NUL-terminated field of the block: at most `limit` characters.
std::string textField(BufferReader &in,
                      const std::string &field,
                      std::size_t limit = std::numeric_limits<std::size_t>::max() - 1)
{
    // cString gets limit + 1 to leave room for the NUL. The default of max() - 1 keeps that sum
    // from wrapping. With limit 20, a field that has no NUL within reach is refused.
    std::string text;
    switch (in.cString(text, limit + 1)) {
    case StringReadStatus::Ok:
        return text;
    case StringReadStatus::NoTerminator:
        throw FormatError("The reply's " + field + " is longer than " + std::to_string(limit)
                          + " characters");
    default:
        throw FormatError("The reply's " + field + " runs past the end of its block");
    }
}

template<class T>
T numberField(BufferReader &in, const std::string &field)
{
    T value{};
    // The remaining check comes first, so a field cut off by the block's end is refused rather
    // than read short.
    if (in.remaining() < sizeof value || !in.readBytes(&value, sizeof value))
        throw FormatError("The reply's " + field + " runs past the end of its block");
    return value;
}

// A returned level as every currency column stores it.
Value money(float level)
{
    // The level passes through Currency before it is stored as a double, so it carries that type's
    // rounding.
    return Value(Currency::fromDouble(level).toDouble());
}

} // namespace

SmsReplyDecoder::SmsReplyDecoder(TQuillbarrowDataModule &dm,
                                 std::function<void(const std::string &)> display)
    : dm_(dm)
    , display_(std::move(display))
{}

void SmsReplyDecoder::Reset()
{
    // Without this, BlocksDecoded from an earlier upload would make the next reply's header look
    // like a later block, and the header would be refused.
    ReplyState = SMS_HEADER;
    StopFlag = false;
    BlocksDecoded = 0;
}

void SmsReplyDecoder::UpdateDataWithRxBuffer(const RecordBuffer &rxBuffer, std::int32_t)
{
    // The span overload does the decoding; this one then looks at the byte right after the data
    // for the reply's end mark.
    UpdateDataWithRxBuffer({rxBuffer.data(), rxBuffer.length()});
    // A reply that ends in the middle of its alerts would let the upload delete the alerts it did
    // not get to.
    if (rxBuffer.data()[rxBuffer.length()] == kReplyEndMark && !StopFlag && ReplyState != SMS_END)
        stopOn("TSmsUploadForm::UpdateDataWithRxBuffer",
               FormatError("The reply ends before its list of alerts does"));
}

void SmsReplyDecoder::UpdateDataWithRxBuffer(std::span<const std::uint8_t> data)
{
    // Counted before decoding, so the first block is number 1 when the header check runs.
    ++BlocksDecoded;
    try {
        // Any decoding error stops the decoder through stopOn instead of reaching the caller.
        decodeFields(data);
    } catch (const std::exception &e) {
        stopOn("TSmsUploadForm::UpdateDataWithRxBuffer", e);
    }
}

void SmsReplyDecoder::decodeFields(std::span<const std::uint8_t> data)
{
    BufferReader in(data);
    // The state survives between blocks, so an alert's fields may spread over several blocks as
    // long as each field lies whole in one.
    while (in.remaining() > 0 && ReplyState != SMS_END && !StopFlag) {
        switch (ReplyState) {
        case SMS_HEADER: {
            if (BlocksDecoded > 1)
                throw FormatError("The reply's header is not in its first block");
            // The leading header byte is read and not kept.
            numberField<std::uint8_t>(in, "header");
            // An account of 0 means the server sent a text message in place of alerts.
            if (numberField<std::int32_t>(in, "account") == 0) {
                // A message from the server in place of the alerts.
                display_(textField(in, "server message"));
                ReplyState = SMS_STOP;
                StopFlag = true;
            } else {
                // Four more header bytes follow a nonzero account and are skipped.
                numberField<std::uint32_t>(in, "header");
                ReplyState = SMS_ABBREVPFO;
            }
            break;
        }
        case SMS_ABBREVPFO:
            ReturnedAbbrevPfo = textField(in, "ABBREVPFO", kReturnedAbbrevPfoLimit);
            // An empty ABBREVPFO ends the alert list.
            ReplyState = ReturnedAbbrevPfo.empty() ? SMS_END : SMS_UNIQUEID;
            break;
        case SMS_UNIQUEID:
            ReturnedUniqueId = numberField<std::int32_t>(in, "UNIQUEID");
            ReplyState = SMS_SMSPHONE;
            break;
        case SMS_SMSPHONE:
            ReturnedSmsPhone = textField(in, "SMSPHONE", kReturnedSmsPhoneLimit);
            ReplyState = SMS_EXPIRE;
            break;
        case SMS_EXPIRE:
            ReturnedExpire = numberField<float>(in, "EXPIRE");
            ReplyState = SMS_STARTGAIN;
            break;
        case SMS_STARTGAIN:
            ReturnedStartGain = numberField<float>(in, "STARTGAIN");
            ReplyState = SMS_STOPLOSS;
            break;
        case SMS_STOPLOSS:
            ReturnedStopLoss = numberField<float>(in, "STOPLOSS");
            ReplyState = SMS_STATUSCODE;
            break;
        case SMS_STATUSCODE:
            ReturnedStatusCode = numberField<std::int32_t>(in, "STATUSCODE");
            // The state returns to ABBREVPFO before the alert is applied, so decoding goes on with
            // the next alert unless LoadSmsReturn reports a stop.
            ReplyState = SMS_ABBREVPFO;
            if (!LoadSmsReturn())
                ReplyState = SMS_STOP;
            break;
        default:
            // Any other state, SMS_STOP included, only sets StopFlag, which ends the loop.
            StopFlag = true;
            break;
        }
    }
}

bool SmsReplyDecoder::LoadSmsReturn()
{
    try {
        Database &db = dm_.mainDatabase();
        // An alert whose UNIQUEID the table already holds is rewritten in place; otherwise it is
        // added as a new row.
        Statement alert(db, "SELECT 1 FROM sms WHERE UNIQUEID = ?1");
        alert.bind(1, Value(ReturnedUniqueId));
        if (alert.step()) {
            try {
                editReturnedAlert(db);
            } catch (const std::exception &e) {
                stopOn("TSmsUploadForm::LoadSmsReturn Edit Post", e);
            }
            // Only an edit failure, through stopOn, makes this false.
            return !StopFlag;
        }
        // Look-ups match exactly, also in letter case.
        Statement stock(db,
                        "SELECT PFOCODE, ABBREV FROM mainPFO WHERE ABBREVPFO = ?1 COLLATE BINARY");
        stock.bind(1, Value(ReturnedAbbrevPfo));
        // An ABBREVPFO that no stock has, or a PFOCODE that no list has, is logged and the alert
        // skipped while decoding goes on.
        if (!stock.step()) {
            display_("LoadSmsReturn unable to Locate AbbrevPfo " + ReturnedAbbrevPfo);
            return !StopFlag;
        }
        const std::string listCode = stock.column(0).toText();
        const std::string abbrev = stock.column(1).toText();
        Statement list(db,
                       "SELECT SERVICE FROM PFOList WHERE CODE = ?1 COLLATE BINARY ORDER BY rowid");
        list.bind(1, Value(listCode));
        if (!list.step()) {
            display_("LoadSmsReturn unable to Locate PfoCode " + listCode);
            return !StopFlag;
        }
        const Value service = list.column(0);
        try {
            appendReturnedAlert(db, listCode, abbrev, service);
        } catch (const std::exception &e) {
            stopOn("TSmsUploadForm::LoadSmsReturn Append Post", e);
        }
    } catch (const std::exception &e) {
        // Errors from preparing or stepping the look-ups also stop decoding.
        stopOn("TSmsUploadForm::LoadSmsReturn", e);
    }
    return !StopFlag;
}

void SmsReplyDecoder::editReturnedAlert(Database &db)
{
    Statement edit(db,
                   "UPDATE sms SET ABBREVPFO = :sAbbrevPfo, SMSPHONE = :sSmsPhone, "
                   "STATUSCODE = :iStatusCode, STATUS = :sStatus, EXPIRE = :fExpire, "
                   "STARTGAIN = :fStartGain, STOPLOSS = :fStopLoss WHERE UNIQUEID = :iUniqueId");
    // STATUS is the data module's text for the returned status code, stored beside the code.
    edit.bind(":sAbbrevPfo", Value(ReturnedAbbrevPfo))
        .bind(":sSmsPhone", Value(ReturnedSmsPhone))
        .bind(":iStatusCode", Value(ReturnedStatusCode))
        .bind(":sStatus", Value(dm_.GetSmsStatusText(ReturnedStatusCode)))
        .bind(":fExpire", Value(static_cast<double>(ReturnedExpire)))
        .bind(":fStartGain", money(ReturnedStartGain))
        .bind(":fStopLoss", money(ReturnedStopLoss))
        .bind(":iUniqueId", Value(ReturnedUniqueId))
        .run();
}

void SmsReplyDecoder::appendReturnedAlert(Database &db,
                                          const std::string &listCode,
                                          const std::string &abbrev,
                                          const Value &service)
{
    appendRow(db,
              kSmsTable,
              {{"ABBREVPFO", Value(ReturnedAbbrevPfo)},
               {"UNIQUEID", Value(ReturnedUniqueId)},
               {"SMSPHONE", Value(ReturnedSmsPhone)},
               {"STATUS", Value(dm_.GetSmsStatusText(ReturnedStatusCode))},
               {"STATUSCODE", Value(ReturnedStatusCode)},
               {"EXPIRE", Value(static_cast<double>(ReturnedExpire))},
               {"STARTGAIN", money(ReturnedStartGain)},
               {"STOPLOSS", money(ReturnedStopLoss)},
               {"PFOCODE", Value(listCode)},
               {"ABBREV", Value(abbrev)},
               {"SERVICE", service}});
}

void SmsReplyDecoder::stopOn(const std::string &routine, const std::exception &e)
{
    display_(routine + " Exception type " + exceptionKind(e));
    display_(e.what());
    StopFlag = true;
    // Setting both ends decodeFields' loop and makes bUpdateStopped report the stop.
    ReplyState = SMS_STOP;
}

} // namespace qb
