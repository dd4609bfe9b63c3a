#include "print.h"

#include <vector>

#include "decimal.h"

namespace paragon::tools {

namespace {

AmountArg Amount(const std::string& text) {
  return {nullptr, text.c_str()};
}

ResultCode PrintLine(const SaleLine& line, size_t index) {
  const std::string quantity = FormatDecimal(line.quantity, 3);
  const std::string price = FormatDecimal(line.price, 2);
  const std::string gross = FormatDecimal(Gross(line), 2);
  SaleLineArgs args{};
  args.lineNo = uint8_t(index + 1);
  args.name = line.printed.bytes.c_str();
  args.quantity = Amount(quantity);
  args.vatLetter = line.vat;
  args.price = Amount(price);
  args.gross = Amount(gross);
  return LBTRSLN(&args);
}

// Cash alone: the short end, where a payment of 0 means paid exactly.
ResultCode EndInCash(const Receipt& receipt) {
  const std::string payment = FormatDecimal(receipt.cash.value_or(0), 2);
  const std::string total = FormatDecimal(Total(receipt), 2);
  ExitShortArgs args{};
  args.accept = 1;
  args.code = "";
  args.payment = Amount(payment);
  args.total = Amount(total);
  return LBTREXIT_A(&args);
}

// With payment forms: the extended end, the cash handed over beside them.
ResultCode EndWithForms(const Receipt& receipt) {
  const int64_t total = Total(receipt);
  const std::string totalText = FormatDecimal(total, 2);
  const std::string cash =
      FormatDecimal(receipt.cash.value_or(std::max<int64_t>(0, total - NonCash(receipt))), 2);
  std::vector<uint8_t> types;
  std::vector<const char*> names;
  std::vector<std::string> amountTexts;
  for (size_t i = 0; i < receipt.payments.size(); ++i) {
    types.push_back(uint8_t(receipt.payments[i].form));
    names.push_back(receipt.payments[i].printed.bytes.c_str());
    amountTexts.push_back(FormatDecimal(receipt.payments[i].amount, 2));
  }
  std::vector<AmountArg> amounts;
  for (const std::string& a : amountTexts) amounts.push_back(Amount(a));
  XEnd1Args args{};
  args.param3 = 1;
  args.formCount = uint8_t(types.size());
  args.flag11 = 1;  // amount24 carries the cash
  args.formTypes = types.data();
  args.code = "";
  args.formNames = names.data();
  args.amount21 = Amount(totalText);  // the sales total
  args.amount22 = Amount(totalText);  // what is due: no discount, no deposits
  args.amount24 = Amount(cash);
  args.formAmounts = amounts.data();
  return LBTRXEND1(&args);
}

}  // namespace

PrintOutcome PrintReceipt(const Receipt& receipt) {
  if (ResultCode r = LBTRSHDR(int32_t(receipt.lines.size())); r != PARAGON_OK) {
    return {r, "opening the receipt", GetDeviceError()};
  }
  PrintOutcome outcome;
  for (size_t i = 0; i < receipt.lines.size() && outcome.result == PARAGON_OK; ++i) {
    outcome = {PrintLine(receipt.lines[i], i), "line " + std::to_string(i + 1)};
  }
  if (outcome.result == PARAGON_OK) {
    const ResultCode r = receipt.payments.empty() ? EndInCash(receipt) : EndWithForms(receipt);
    outcome = {r, "ending the receipt"};
  }
  if (outcome.result == PARAGON_OK) return {};
  outcome.deviceError = GetDeviceError();  // before the cancel's exchange clears it
  outcome.cancelTried = true;
  outcome.cancelResult = LBTREXITCAN(nullptr, nullptr);
  outcome.cancelDeviceError = GetDeviceError();
  return outcome;
}

}  // namespace paragon::tools
