/*
 * Turns plain integers, texts and amounts in hundredths into the argument record of one printer
 * command, runs that command on the link and reduces its result to 1 or 0 through Done. Integer
 * arguments are narrowed to a byte, or to a char for the VAT letter, so a value must fit: 256
 * would arrive as 0. The records hold pointers to texts and amounts instead of copies, so these
 * have to stay alive and unchanged until the command returns. The link is the only state the
 * functions share.
 */
#include "convenience/receipt.h"

#include "commands/payment.h"
#include "commands/receipt.h"
#include "convenience/layer.h"

namespace paragon::convenience {
namespace {
// First byte of the records that ExitShort, ExitWithLines and ExitFull build. ExtendedEnd does not
// use it and takes all eleven of its bytes from the caller.
constexpr uint8_t kAccept = 1;
}  // namespace

int32_t Header(Link& link, int32_t lineCount, int32_t extraLineCount, const char* line1,
               const char* line2, const char* line3) {
  HeaderExtArgs args{uint8_t(lineCount), uint8_t(extraLineCount), line1, line2, line3};
  return Done(commands::TrsHdrExt(link, &args));
}

int32_t SaleLine(Link& link, int32_t lineNo, int32_t discountKind, const char* name,
                 const char* quantity, int32_t vatLetter, uint32_t price, uint32_t gross,
                 uint32_t discount) {
  // The quantity is already text, so its slot has no converter, unlike the three amounts. Those
  // slots point at this function's own parameters, which live until it returns and so outlast the
  // command.
  const SaleLineArgs args{uint8_t(lineNo),     uint8_t(discountKind), name,
                          {nullptr, quantity}, char(vatLetter),       Hundredths(&price),
                          Hundredths(&gross),  Hundredths(&discount)};
  return Done(commands::TrsLine(link, &args, false));
}

int32_t CancelReceipt(Link& link) {
  return Done(commands::Cancel(link, nullptr, nullptr));
}

int32_t ExitShort(Link& link, int32_t param2, const char* code, uint32_t payment, uint32_t total) {
  const ExitShortArgs args{kAccept, uint8_t(param2), code, Hundredths(&payment),
                           Hundredths(&total)};
  return Done(commands::ExitShort(link, &args));
}

int32_t ExitWithLines(Link& link, int32_t param2, int32_t lineCount, int32_t param4,
                      const char* code, const char* line1, const char* line2, const char* line3,
                      uint32_t payment, uint32_t total) {
  ExitExtArgs args{kAccept, uint8_t(param2), uint8_t(lineCount),   uint8_t(param4),   code, line1,
                   line2,   line3,           Hundredths(&payment), Hundredths(&total)};
  return Done(commands::TrsExitExt(link, &args));
}

int32_t ExitFull(Link& link, int32_t param2, int32_t lineCount, int32_t param4,
                 int32_t discountKind, int32_t param6, const char* code, const char* line1,
                 const char* line2, const char* line3, uint32_t payment, uint32_t total,
                 uint32_t discount) {
  // The record is filled by position, and its six leading bytes share one type: two of them
  // swapped would still compile and send the wrong values.
  ExitArgs args{kAccept,
                uint8_t(param2),
                uint8_t(lineCount),
                uint8_t(param4),
                uint8_t(discountKind),
                uint8_t(param6),
                code,
                line1,
                line2,
                line3,
                Hundredths(&payment),
                Hundredths(&total),
                Hundredths(&discount)};
  return Done(commands::TrsExitFull(link, &args));
}

int32_t ExtendedEnd(Link& link, const XEndInput& in) {
  const int32_t* b = in.bytes;
  const uint32_t* a = in.amounts;
  // The five lines go on as one pointer to the caller's array, the three texts one by one. The
  // amount slots point straight into the caller's record, so it must not change while the command
  // runs.
  const XEndArgs args{uint8_t(b[0]),     uint8_t(b[1]),     uint8_t(b[2]),     uint8_t(b[3]),
                      uint8_t(b[4]),     uint8_t(b[5]),     uint8_t(b[6]),     uint8_t(b[7]),
                      uint8_t(b[8]),     uint8_t(b[9]),     uint8_t(b[10]),    in.code,
                      in.lines,          in.texts[0],       in.texts[1],       in.texts[2],
                      Hundredths(&a[0]), Hundredths(&a[1]), Hundredths(&a[2]), Hundredths(&a[3]),
                      Hundredths(&a[4]), Hundredths(&a[5]), Hundredths(&a[6]), Hundredths(&a[7]),
                      Hundredths(&a[8])};
  return Done(commands::XEnd(link, &args));
}

int32_t CardPayment(Link& link, CardCommand command, const CardInput& in) {
  const char* const* t = in.texts;
  const CardArgs args{uint8_t(in.param1),
                      uint8_t(in.param2),
                      t[0],
                      t[1],
                      t[2],
                      t[3],
                      t[4],
                      t[5],
                      t[6],
                      t[7],
                      t[8],
                      t[9],
                      Hundredths(&in.amount)};
  // Both commands take the same record; a value other than kTransaction leads to CardStore.
  return Done(command == CardCommand::kTransaction ? commands::CardTransaction(link, &args)
                                                   : commands::CardStore(link, &args));
}

}  // namespace paragon::convenience
