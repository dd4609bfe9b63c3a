// `send`: one command by its code, for diagnosis. The library builds every frame itself, so a
// code reaches the printer through the command function that owns it; the fields are given as
// that function takes them, and a reply is shown field by field.
#include <paragon/paragon.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "receipt/status.h"

namespace paragon::cli {

namespace {

using Fields = std::vector<std::string>;

// One entry of the code table. The callback checks that exactly `fields` fields were given before
// it calls `run`, which is why the functions in the table index f[0] and f[1] without looking at
// the size. A new entry must keep the count and the highest index in step.
struct Code {
  const char* usage;
  size_t fields;
  std::function<ResultCode(const Fields&)> run;
};

// The whole text must be a number: for "12x" stoi reads two of three characters, so the sizes
// differ and the text is refused. Empty text and a value too large for int make stoi throw; the
// empty handler lets both fall through to the same usage error.
int Number(const std::string& text) {
  try {
    size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  throw ToolError(Exit::kUsage, "\"" + text + "\" is no number");
}

// Printing a null pointer with %s is undefined, so reply texts that may be null pass through here.
const char* Or(const char* text) {
  return text ? text : "(none)";
}

// The bits are printed from the highest to the lowest, and only on success, since the struct is
// not initialised before the call. The result goes back to the caller, which does the checking.
ResultCode Enq() {
  CashRegisterStatus s;
  const ResultCode r = GetStatus_CashRegister(&s);
  if (r == PARAGON_OK) std::printf("bits 3-0: %d%d%d%d\n", s.Bit3, s.Bit2, s.Bit1, s.Bit0);
  return r;
}

ResultCode Dle() {
  PrinterStatus s;
  const ResultCode r = GetStatus_Printer(&s);
  if (r == PARAGON_OK) std::printf("bits 2-0: %d%d%d\n", s.Bit2, s.Bit1, s.Bit0);
  return r;
}

// A template because the status records share member names but are different types. `rates` and
// `amounts` say how many array entries to print, so neither may exceed the array of the record
// passed in.
template <class Record>
void PrintStatusFields(const Record& r, int rates, int amounts) {
  for (int i = 0; i < 8; ++i) std::printf("status %d: %u\n", i + 1, r.status[i]);
  std::printf("byte 9: %u\n", r.ninthByte);
  for (int i = 0; i < rates; ++i) std::printf("rate %d: %s\n", i + 1, Or(r.vatRates[i]));
  std::printf("number: %d\n", r.value);
  for (int i = 0; i < amounts; ++i) std::printf("amount %d: %s\n", i + 1, Or(r.amounts[i]));
  std::printf("closing: %s\n", Or(r.closing));
}

// Each selector has its own library function and record layout. The record is printed here only
// after PARAGON_OK; any other result is returned unprinted for the caller to check.
ResultCode StatusRequest(int selector) {
  switch (selector) {
    case 0: {
      uint8_t k = 0;
      OldStatusRecord r;
      const ResultCode result = O_LBFSTRQ(&k, &r);
      if (result != PARAGON_OK) return result;
      std::printf("variant: %u\n", k);
      // The reply's variant k decides which layout the record is read as. The visitor is told that
      // layout's number of rates, and two more amounts than rates are printed: 5 rates would give
      // 7 amounts.
      tools::VisitOldStatus(r, k, [](const auto& variant, int rates) {
        PrintStatusFields(variant, rates, rates + 2);
      });
      return result;
    }
    case 22:
    case 23: {
      StatusRecord r;
      // Both selectors fill the same record type, so they differ only in the function called and
      // share the 7 rates and 8 amounts.
      const ResultCode result = selector == 23 ? LBFSTRQ(&r) : LBFSTRQ22(&r);
      if (result == PARAGON_OK) PrintStatusFields(r, 7, 8);
      return result;
    }
    case 24: {
      StatusRecord24 r;
      const ResultCode result = LBFSTRQ24(&r);
      if (result != PARAGON_OK) return result;
      std::printf("number: %d\nbytes: %u %u\n", r.first, r.bytes[0], r.bytes[1]);
      for (int n : r.numbers) std::printf("number: %d\n", n);
      for (const char* a : r.amounts) std::printf("amount: %s\n", Or(a));
      return result;
    }
    case 27: {
      StatusRecord27 r;
      char leading = 0;
      const ResultCode result = LBFSTRQ27(&r, &leading);
      if (result != PARAGON_OK) return result;
      // The leading character is printed as its numeric code, so an 'A' would show as 65; this
      // keeps control characters readable.
      std::printf("leading: %d\nnumber: %d\nbytes:", leading, r.first);
      for (uint8_t b : r.bytes) std::printf(" %u", b);
      std::printf("\n");
      for (int n : r.numbers) std::printf("number: %d\n", n);
      for (const char* a : r.amounts) std::printf("amount: %s\n", Or(a));
      return result;
    }
    default:
      throw ToolError(Exit::kUsage, "#s: selector 0, 22, 23, 24 or 27");
  }
}

// The table is built on the first call and never changed afterwards, so references and iterators
// into it stay valid. The map orders entries by code, which is also the order in which Known lists
// them.
const std::map<std::string, Code>& Codes() {
  static const std::map<std::string, Code> codes = {
      {"ENQ", {"ENQ", 0, [](const Fields&) { return Enq(); }}},
      {"DLE", {"DLE", 0, [](const Fields&) { return Dle(); }}},
      {"BEL", {"BEL", 0, [](const Fields&) { return Send_BEL(); }}},
      {"CAN", {"CAN", 0, [](const Fields&) { return Send_CAN(); }}},
      {"ACK", {"ACK", 0, [](const Fields&) { return Send_ACK(); }}},
      {"NAK", {"NAK", 0, [](const Fields&) { return Send_NACK(); }}},
      {"#c",
       {"#c", 0,
        [](const Fields&) {
          ClockReading c{};
          const ResultCode r = LBSENDCK(&c);
          if (r == PARAGON_OK) {
            std::printf("%u;%u;%u;%u;%u;%u\n", c.year, c.month, c.day, c.hour, c.minute, c.second);
          }
          return r;
        }}},
      {"#v",
       {"#v", 0,
        [](const Fields&) {
          IdentityReply id{};
          const ResultCode r = LBIDRQ(&id);
          if (r == PARAGON_OK) std::printf("%s\n%s\n", Or(id.name), Or(id.version));
          return r;
        }}},
      {"#n",
       {"#n", 0,
        [](const Fields&) {
          char number = 0;
          const ResultCode r = LBERNRQ(&number);
          // Plain char may be signed: without the step through uint8_t, a byte of 200 would be
          // widened as -56 and print as a huge unsigned number.
          if (r == PARAGON_OK) std::printf("%u\n", unsigned(uint8_t(number)));
          return r;
        }}},
      {"#s", {"#s SELECTOR", 1, [](const Fields& f) { return StatusRequest(Number(f[0])); }}},
      {"#l", {"#l LINES", 1, [](const Fields& f) { return LBFEED(Number(f[0])); }}},
      {"#e", {"#e MODE", 1, [](const Fields& f) { return LBSERM(Number(f[0])); }}},
      {"#a", {"#a MODE", 1, [](const Fields& f) { return LBSNDMD(Number(f[0])); }}},
      {"#j", {"#j", 0, [](const Fields&) { return LBCASREP(); }}},
      {"#t", {"#t", 0, [](const Fields&) { return LBCSHSTS(nullptr, nullptr); }}},
      {"$d",
       {"$d MODE TEXT", 2, [](const Fields& f) { return LBDSP(Number(f[0]), f[1].c_str()); }}},
      {"$f",
       {"$f HEADER", 1, [](const Fields& f) { return LBSETHDR(f[0].c_str(), nullptr, nullptr); }}},
      {"$h", {"$h LINES", 1, [](const Fields& f) { return LBTRSHDR(Number(f[0])); }}},
      {"$e",
       {"$e (cancels the open receipt)", 0,
        [](const Fields&) { return LBTREXITCAN(nullptr, nullptr); }}},
  };
  return codes;
}

// Every entry starts with a line break, so the list can be appended directly after a colon, both
// in the help footer and in the unknown-code error.
std::string Known() {
  std::string text;
  for (const auto& [code, entry] : Codes()) text += "\n  " + std::string(entry.usage);
  return text;
}

}  // namespace

void AddSend(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("send", "send one command by its code and show the answer");
  command->footer("Codes, with their fields (texts in the printer's code page):" + Known());
  AddConnectionOptions(*command, connection);
  auto code = std::make_shared<std::string>();
  auto fields = std::make_shared<Fields>();
  command->add_option("CODE", *code, "the command's code, e.g. '#c', or a control byte (ENQ)")
      ->required();
  command->add_option("FIELDS", *fields, "the command's fields");
  // The code and the number of fields are checked before the session is made, so a mistake in
  // either ends without using the connection. The fields' contents are read later, inside `run`,
  // when the session already exists.
  command->callback([&connection, code, fields] {
    const auto it = Codes().find(*code);
    if (it == Codes().end()) {
      throw ToolError(Exit::kUsage, "send: unknown code " + *code + "; known:" + Known());
    }
    // The count must match exactly: "#l" with no field or with two is refused, and the error shows
    // the entry's usage text.
    if (fields->size() != it->second.fields) {
      throw ToolError(Exit::kUsage, std::string("send: usage ") + it->second.usage);
    }
    // For diagnosis: the code goes out even to a printer that does not answer ENQ.
    Session session(connection, Session::Probe::kNone);
    // `run` prints any reply itself before its result is checked, so "accepted" comes last, after
    // the fields.
    Check(it->second.run(*fields), *code);
    std::printf("accepted\n");
  });
}

}  // namespace paragon::cli
