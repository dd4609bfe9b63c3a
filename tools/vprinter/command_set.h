// The command set: what a handler sees, what it answers, and which handler serves a code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vprinter/frame.h"
#include "vprinter/paper.h"
#include "vprinter/state.h"

namespace vprinter {

// What a command leads to: accepted (with or without a data reply) or refused with a number.
struct Outcome {
  bool refused = false;
  int error = 0;
  bool hasReply = false;
  int lead = 1;      // the number that opens a data reply
  std::string data;  // the reply's fields, after its code
};
inline Outcome Ok() {
  return {};
}
inline Outcome Refuse(int number) {
  return {true, number, false, 1, {}};
}
inline Outcome Reply(int lead, std::string data) {
  return {false, 0, true, lead, std::move(data)};
}

struct Context {
  PrinterState& s;
  PaperRoll& paper;
  uint64_t nowMs;
  DateTime Now() const { return s.clock.At(nowMs); }
};

using Handler = Outcome (*)(Context&, const Request&);

// The FrameFlags the library sends a command with: bit 0 request checksum, bit 1 reply checksum.
uint8_t CommandFlags(std::string_view code, long firstParam);
// nullptr for a command this generation does not know.
Handler FindHandler(std::string_view code, long firstParam, Generation generation);

// Configuration.
Outcome SetClock(Context&, const Request&);
Outcome SetRates(Context&, const Request&);
Outcome SetHeader(Context&, const Request&);
Outcome ShowDisplay(Context&, const Request&);
Outcome FeedPaper(Context&, const Request&);
Outcome SetErrorMode(Context&, const Request&);
Outcome Login(Context&, const Request&);
Outcome Logout(Context&, const Request&);
Outcome SetSwitch(Context&, const Request&);
Outcome SetDisplayFlag(Context&, const Request&);
Outcome Packaging(Context&, const Request&);
Outcome SetCashState(Context&, const Request&);
// Receipts.
Outcome BeginReceipt(Context&, const Request&);
Outcome SaleLineCmd(Context&, const Request&);
Outcome DepositCmd(Context&, const Request&);
Outcome EndReceipt(Context&, const Request&);
Outcome PaymentFormCmd(Context&, const Request&);
Outcome OldExtendedEnd(Context&, const Request&);
Outcome ExtendedEnd(Context&, const Request&);
Outcome CardCmd(Context&, const Request&);
// Reports and cash.
Outcome DailyReport(Context&, const Request&);
Outcome PeriodicReport(Context&, const Request&);
Outcome CashReport(Context&, const Request&);
Outcome CashReportForms(Context&, const Request&);
Outcome CashReportExt(Context&, const Request&);
Outcome RegisterReport(Context&, const Request&);
Outcome CashStatus(Context&, const Request&);
Outcome CashIn(Context&, const Request&);
Outcome CashOut(Context&, const Request&);
Outcome GoodsReport(Context&, const Request&);
// Queries.
Outcome ReadClock(Context&, const Request&);
Outcome Identify(Context&, const Request&);
Outcome LastError(Context&, const Request&);
Outcome GoodsQuery(Context&, const Request&);
Outcome StatusRequest(Context&, const Request&);

}  // namespace vprinter
