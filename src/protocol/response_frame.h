// The response frame: waits for the printer's answer, assembles it in RxBuffer, checks framing
// and checksum, recognises confirmation and error frames, splits data replies into fields and
// decodes them into the caller's record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "paragon/paragon.h"
#include "port/serial_port.h"
#include "protocol/dialog.h"
#include "protocol/param_desc.h"

namespace paragon {

#pragma pack(push, 1)
// The reply a command expects: one type byte per field and where the values go.
struct ReplyDescription {
  const uint8_t* types;
  uint32_t count;
  void* out;
};
#pragma pack(pop)

// Field class of a field ended by the frame's own closing ESC (standard framing).
constexpr uint8_t kClosingFieldClass = 10;

class ResponseFrame {
 public:
  // Replies are read from `port`; an error frame is recorded in `deviceError`, and splitting a
  // data reply clears it.
  ResponseFrame(SerialPort& port, uint32_t& deviceError) : port_(port), deviceError_(deviceError) {}

  // PARAGON_OK or a PARAGON_ERR_* code; writes out the traffic log's pending line at the end.
  int Receive(uint8_t flags, bool replyExpected, uint32_t limitMs);
  // PARAGON_OK, or PARAM_ERR_FORMAT when a field ends in a byte that is no separator of the
  // framing in use.
  int Split(const uint8_t* data, uint32_t length);
  // Split with an explicit end of the storage the data lives in; the field search never passes
  // `limit`.
  int SplitWithin(const uint8_t* data, uint32_t length, const uint8_t* limit);
  // A replacement up to kReplacementGrowth bytes longer than the field's text as received is
  // copied into the field's own storage, so text pointers already decoded for the field show it.
  // A longer one, or a field index beyond the reply, is refused (false) and changes nothing.
  static constexpr uint32_t kReplacementGrowth = 4;
  bool ReplaceFieldText(uint32_t index, const char* text);
  int Decode(uint8_t flags, const ReplyDescription* description);

  // Asked when the printer stays silent: 6 wait again, 7 resend, anything else give up.
  void SetTimeoutDialog(TimeoutDialogFunc dialog) { timeoutDialog_ = dialog; }
  // True while the dialog runs: the reception that asked it is under way.
  bool InTimeoutDialog() const { return inTimeoutDialog_; }

  // How a reply ends. By default as the line's time-outs tell: the chunk that holds the closing
  // ESC '\' returns after 20 ms of silence, and a standard data reply costs one more chunk read
  // (about 340 ms when nothing follows), which takes in bytes that follow the reply at once.
  // With fast replies a reply ends as soon as its closing ESC '\' is held and, where it carries a
  // checksum, the checksum is right (bytes are read one at a time to see that end); bytes after it
  // stay unread until the next send purges them. Results, fields and the traffic log are the same
  // in both modes. The library's own receiver takes the switch from PARAGON_FAST_REPLIES=1 at load.
  void SetFastReplies(bool on) { fastReplies_ = on; }
  bool FastReplies() const { return fastReplies_; }

  void SetReplyDescription(const ReplyDescription* description) { description_ = description; }
  const ReplyDescription* GetReplyDescription() const { return description_; }

  const char* ReplyCode() const { return replyCode_; }
  int32_t ReplyNumber() const { return replyNumber_; }
  uint32_t FieldCount() const { return fieldCount_; }
  bool Alternate() const { return alternate_; }
  const char* FieldText(uint32_t i) const { return fields_[i].text.get(); }
  uint8_t FieldClass(uint32_t i) const { return fields_[i].fieldClass; }
  const uint8_t* Data() const { return data_; }
  uint32_t DataLength() const { return dataLength_; }

 private:
  int ReceiveFrame(bool replyExpected, uint32_t limitMs);
  // Assembles one frame after its first byte and reads what it says; kRetry asks for a NAK and
  // a new attempt. The steps below return the same.
  int Collect(bool replyExpected, uint32_t limitMs);
  // Reads chunks after the first byte until a frame end is held; `end` is the closing ''.
  // Listening, `limitMs` is the longest silence allowed inside the frame.
  int ReadToFrameEnd(uint32_t limitMs, uint32_t* held, int* end);
  // Up to `most` bytes read after the `held` ones: their number (0 when the read failed);
  // `result`, when given, gets the read's result.
  uint32_t ReadChunk(uint32_t held, uint32_t most, int* result = nullptr);
  // A data reply may be followed at once by more bytes: takes it up to its own end.
  void CutAtFirstFrameEnd(uint32_t* held, int* end);
  // Checks the reply checksum before the closing ESC, moving `dataEnd` before its digits.
  int CheckChecksum(int closingEsc, int* dataEnd);
  // Whether a fast reply is complete at this closing ESC: its checksum, if it carries one, holds.
  bool EndsFast(int closingEsc);
  // Marks the data's end for the splitter.
  void TerminateData(int closingEsc, int dataEnd);
  // The body read as a confirmation or as a data reply, split into fields.
  int ReadBody(int dataEnd, bool replyExpected);
  int Fault(int standardCode) const;
  int SeparatorClass(uint8_t b) const;
  void AppendField(const uint8_t* text, uint32_t length, uint8_t fieldClass);

  SerialPort& port_;
  uint32_t& deviceError_;
  // Asks the dialog, noting meanwhile that a reception is under way.
  int AskTimeoutDialog();

  TimeoutDialogFunc timeoutDialog_ = DefaultTimeoutDialog;
  bool inTimeoutDialog_ = false;
  uint32_t started_ = 0;
  bool fastReplies_ = false;
  bool wait_ = false, alternate_ = false, listen_ = false, replyChecksum_ = false;
  char replyCode_[3] = {};
  int32_t replyNumber_ = 0;
  uint32_t fieldCount_ = 0;
  uint32_t dataLength_ = 0;
  const uint8_t* data_ = nullptr;
  uint8_t flags_ = 0;
  const ReplyDescription* description_ = nullptr;
  // A field's storage is kept between replies and grows only when a new reply needs more room;
  // nothing but AppendField gives it new storage.
  struct Field {
    std::unique_ptr<char[]> text;
    uint32_t room = 0;  // the longest text it holds
    uint8_t fieldClass = 0;
  };
  std::vector<Field> fields_;
};

}  // namespace paragon
