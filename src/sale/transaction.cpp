#include "sale/transaction.h"

#include <iterator>

#include "commands/config.h"
#include "commands/payment.h"
#include "commands/receipt.h"
#include "commands/report.h"
#include "sale/mazovia_copy.h"
#include "sale/printer.h"

namespace paragon::sale {
namespace {

// The receipt header announces at most 78 lines here; the printer would take 80.
constexpr uint8_t kMostAnnouncedLines = 78;
// Local copies: 512 bytes for names and receipt lines, 64 for the identification texts. A text
// longer than the command takes is refused before it is copied.
constexpr size_t kTextBuffer = 512;
constexpr size_t kIdBuffer = 64;
constexpr size_t kLongestName = 40;        // "$l"
constexpr size_t kLongestNewerLine = 40;   // "$y"; "$x" has no limit of its own
constexpr size_t kLongestShortId = 8;      // "$e"
constexpr size_t kLongestLongId = 32;      // "$e"
constexpr int32_t kDisplayWithDrawer = 1;  // "$d" mode that also opens the drawer
constexpr const char* kDrawerText = "Szuflada otwarta";

AmountArg AsIs(const char* text) {
  return {nullptr, text};
}

bool Accepted(int result) {
  return result == PARAGON_OK;
}

// The older end's cashier code: the first character of shortId and the first two of longId, up
// to the first zero (a null text is empty).
struct CashierCode {
  char text[4] = {};
  CashierCode(const char* shortId, const char* longId) {
    const char source[3] = {shortId ? shortId[0] : '\0', longId && longId[0] ? longId[0] : '\0',
                            longId && longId[0] ? longId[1] : '\0'};
    for (size_t i = 0; i < sizeof source && source[i] != '\0'; ++i) text[i] = source[i];
  }
};

int OlderEnd(Link& link, const char* line, const char* amount, const char* shortId,
             const char* longId) {
  const CashierCode code(shortId, longId);
  const char* lines[] = {line};
  XEndArgs args{};
  args.lineCount = 1;
  args.param3 = 1;
  args.code = code.text;
  args.lines = lines;
  args.amount1 = AsIs(amount);
  return commands::XEnd(link, &args);
}

// The newer end paid in cash with `amount`; the payment forms, when given, are added by the
// caller.
XEnd1Args NewerEnd(const char* const* lines, const char* amount, const char* shortId,
                   const char* longId) {
  XEnd1Args args{};
  args.lineCount = 1;
  args.param3 = 1;
  args.flag11 = 1;
  args.shortId = shortId;
  args.longId = longId;
  args.code = "0";
  args.lines = lines;
  args.amount21 = AsIs(amount);
  args.amount22 = AsIs(amount);
  args.amount24 = AsIs(amount);
  args.discount = AsIs("0");
  args.amount26 = AsIs("0");
  return args;
}

size_t LongestEndLine(int32_t printerType) {
  return printerType == kNewerPrinter ? kLongestNewerLine : kTextBuffer - 1;
}

}  // namespace

bool Begin(Link& link, uint8_t& lineCounter, uint8_t lineCount) {
  lineCounter = 1;
  const uint8_t announced = lineCount > kMostAnnouncedLines ? 0 : lineCount;
  return Accepted(commands::ShortHeader(link, announced));
}

bool AddLine(Link& link, int32_t printerType, uint8_t& lineCounter, const char* name,
             const char* quantity, const char* vat, const char* price, const char* gross) {
  const uint8_t lineNo = lineCounter++;  // wraps after 255, as the one-byte field does
  const MazoviaCopy<kTextBuffer> converted(name, kLongestName);
  if (!converted.fits()) return false;
  const SaleLineArgs args{
      lineNo,      0,           converted.text(), AsIs(quantity), vat ? vat[0] : '\0',
      AsIs(price), AsIs(gross), AsIs("0")};
  if (printerType == kOlderPrinter) return Accepted(commands::SaleLineOld(link, &args));
  if (printerType == kNewerPrinter) return Accepted(commands::SaleLine(link, &args));
  return false;
}

int32_t Cancel(Link& link, const char* shortId, const char* longId) {
  const MazoviaCopy<kIdBuffer> shortCopy(shortId, kLongestShortId);
  const MazoviaCopy<kIdBuffer> longCopy(longId, kLongestLongId);
  if (!shortCopy.fits() || !longCopy.fits()) return 0;
  return Accepted(commands::Cancel(link, shortCopy.text(), longCopy.text())) ? 1 : 0;
}

bool End(Link& link, int32_t printerType, const char* line, const char* amount,
         const PaymentSplit* split, const char* shortId, const char* longId) {
  const MazoviaCopy<kTextBuffer> converted(line, LongestEndLine(printerType));
  if (!converted.fits()) return false;
  if (printerType == kOlderPrinter) {
    return Accepted(OlderEnd(link, converted.text(), amount, shortId, longId));
  }
  if (printerType != kNewerPrinter) return false;
  const char* lines[] = {converted.text()};
  XEnd1Args args = NewerEnd(lines, amount, shortId, longId);
  static constexpr uint8_t kFormTypes[] = {1, 3, 5};
  static constexpr const char* kFormNames[] = {"", "", "/ przelew"};
  AmountArg formAmounts[std::size(kFormTypes)]{};
  if (split) {
    formAmounts[0] = AsIs(split->form1);
    formAmounts[1] = AsIs(split->form3);
    formAmounts[2] = AsIs(split->form5);
    args.amount24 = AsIs(split->amount24);
    args.formCount = uint8_t(std::size(kFormTypes));
    args.formTypes = kFormTypes;
    args.formNames = kFormNames;
    args.formAmounts = formAmounts;
  }
  return Accepted(commands::XEnd1(link, &args));
}

bool OpenDrawer(Link& link) {
  // The text holds no Polish letter, but it goes the way of every text on the paper.
  const MazoviaCopy<kIdBuffer> text(kDrawerText, kIdBuffer - 1);
  return Accepted(commands::Display(link, kDisplayWithDrawer, text.text()));
}

int32_t Login(Link& link, const char* longId, const char* shortId) {
  LoginArgs args{0, longId, shortId};
  return Accepted(commands::Login(link, &args)) ? 1 : 0;
}

int32_t Logout(Link& link, const char* longId, const char* shortId) {
  LoginArgs args{0, longId, shortId};
  return Accepted(commands::Logout(link, &args)) ? 1 : 0;
}

int32_t CashReport(Link& link, const char* shortId, const char* longId) {
  const CashRepArgs args{0, shortId, longId, nullptr};
  return Accepted(commands::CashReport(link, &args)) ? 1 : 0;
}

int32_t CashIn(Link& link, const char* amount) {
  const CashMoveArgs args{0, AsIs(amount), nullptr, nullptr};
  return Accepted(commands::CashMove(link, "#i", &args)) ? 1 : 0;
}

int32_t CashOut(Link& link, const char* amount) {
  const CashMoveArgs args{0, AsIs(amount), nullptr, nullptr};
  return Accepted(commands::CashMove(link, "#d", &args)) ? 1 : 0;
}

int32_t CashStatus(Link& link) {
  return Accepted(commands::CashStatus(link, nullptr, nullptr)) ? 1 : 0;
}

}  // namespace paragon::sale
