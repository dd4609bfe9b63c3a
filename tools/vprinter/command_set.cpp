/*
 * Pairs a command code with the function that carries it out and with the checksums its request
 * and reply bear. A fixed table names the handlers, except for "$d", one code for two commands
 * told apart by the first parameter. Device asks for both with the same code and parameter, and
 * tests the request checksum only after a handler was found.
 */
#include "vprinter/command_set.h"

namespace vprinter {
namespace {

// Both lookups ask this for "$d", so flags and handler agree: a first parameter of 6 gives 0x05
// and DepositCmd, 0 gives 0x04 and ShowDisplay.
bool IsDeposit(long operation) {
  return operation == 6 || operation == 7 || operation == 10 || operation == 11;
}

struct Entry {
  const char* code;
  Handler handler;
  bool newOnly;
};

constexpr Entry kTable[] = {
    {"$c", SetClock, false},       {"$p", SetRates, false},        {"$f", SetHeader, false},
    {"#l", FeedPaper, false},      {"#e", SetErrorMode, false},    {"#p", Login, false},
    {"#q", Logout, false},         {"#a", SetSwitch, false},       {"#x", SetDisplayFlag, false},
    {"#w", Packaging, false},      {"#z", SetCashState, false},    {"$h", BeginReceipt, false},
    {"$l", SaleLineCmd, false},    {"$e", EndReceipt, false},      {"$b", PaymentFormCmd, false},
    {"$x", OldExtendedEnd, false}, {"$y", ExtendedEnd, true},      {"#g", CardCmd, false},
    {"#h", CardCmd, false},        {"#r", DailyReport, false},     {"#o", PeriodicReport, false},
    {"#k", CashReport, false},     {"#m", CashReportForms, false}, {"#f", CashReportExt, false},
    {"#j", RegisterReport, false}, {"#t", CashStatus, false},      {"#i", CashIn, false},
    {"#d", CashOut, false},        {"#b", GoodsReport, false},     {"#c", ReadClock, false},
    {"#v", Identify, false},       {"#n", LastError, false},       {"$g", GoodsQuery, false},
    {"#s", StatusRequest, false},
};

}  // namespace

uint8_t CommandFlags(std::string_view code, long firstParam) {
  if (code == "#s") {
    return (firstParam == 22 || firstParam == 23 || firstParam == 24 || firstParam == 27) ? 0x06
                                                                                          : 0x04;
  }
  if (code == "$d") return IsDeposit(firstParam) ? 0x05 : 0x04;
  if (code == "#c" || code == "#v" || code == "#n" || code == "#x") return 0x04;
  // The default for a code not named above. Bit 0 makes Device demand a request checksum, so a new
  // command that comes without one must be listed.
  return 0x05;
}

Handler FindHandler(std::string_view code, long firstParam, Generation generation) {
  if (code == "$d") return IsDeposit(firstParam) ? DepositCmd : ShowDisplay;
  for (const Entry& e : kTable) {
    if (code == e.code) {
      // Device answers nullptr as an unknown command, the same as for a code in no row.
      return e.newOnly && generation == Generation::kOld ? nullptr : e.handler;
    }
  }
  return nullptr;
}

}  // namespace vprinter
