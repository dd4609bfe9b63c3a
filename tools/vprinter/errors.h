// The printer's error numbers, by their meaning.
#pragma once

namespace vprinter::err {

constexpr int kUnknownCommand = 0;
constexpr int kChecksum = 2;
constexpr int kParamCount = 3;
constexpr int kData = 4;  // also: not allowed while a receipt is open
constexpr int kDateEarlier = 7;
constexpr int kInputOutput = 9;  // also: out of paper
constexpr int kTotalsNotZero = 8;
constexpr int kRates = 11;
constexpr int kHeaderLines = 15;
constexpr int kName = 16;
constexpr int kQuantity = 17;
constexpr int kVatLetter = 18;
constexpr int kPrice = 19;
constexpr int kGross = 20;
constexpr int kNoTransaction = 21;
constexpr int kDiscount = 22;
constexpr int kLineCount = 23;
constexpr int kCodeOrLines = 25;
constexpr int kPayment = 26;
constexpr int kTotal = 27;
constexpr int kEndNotOpen = 29;
constexpr int kPaymentForm = 30;
constexpr int kNegative = 32;
constexpr int kTexts = 33;
constexpr int kAmounts = 34;
constexpr int kGoodsVat = 39;
constexpr int kCardTexts = 41;  // 41-50: the card texts in field order
constexpr int kCardAmount = 51;

}  // namespace vprinter::err
