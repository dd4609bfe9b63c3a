// Settings: the clock, the VAT rates, the receipt header and the customer display.
#include <paragon/paragon.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/commands.h"
#include "receipt/status.h"
#include "receipt/text.h"

namespace paragon::cli {

namespace {

// "YYYY-MM-DD HH:MM:SS"; the printer keeps two digits of the year, from 2000.
ClockArgs ParseTime(const std::string& text) {
  // The trailing %c is there to catch text after the seconds: a good time fills exactly 6 fields,
  // "2024-05-31 14:05:00x" fills 7 and "2024-05-31 14:05" fills 5, so both of those are refused.
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6 ||
      y < 2000 || y > 2099) {
    throw ToolError(Exit::kUsage,
                    "\"" + text + "\" is no time of the form 2024-05-31 14:05:00 (2000-2099)");
  }
  ClockArgs clock{};
  // The range check above keeps this between 0 and 99: 2024 is stored as 24, and AddClock puts the
  // "20" back in front when it prints a reading.
  clock.year = uint8_t(y - 2000);
  clock.month = uint8_t(mo);
  clock.day = uint8_t(d);
  clock.hour = uint8_t(h);
  clock.minute = uint8_t(mi);
  clock.second = uint8_t(s);
  return clock;
}

// Local time in the very form ParseTime reads, so that --set without TIME goes through the same
// parsing as a time typed by the user.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

void AddClock(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("clock", "read the printer's clock, or set it");
  AddConnectionOptions(*command, connection);
  // Shared, because the action runs during parsing, after this function has returned; the lambda's
  // copy keeps the string alive. The connection is captured by reference and must outlive the app.
  auto time = std::make_shared<std::string>();
  auto* set = command
                  ->add_option("--set", *time,
                               "set it to TIME (2024-05-31 14:05:00), or without TIME to this "
                               "computer's clock")
                  ->expected(0, 1);
  command->callback([&connection, set, time] {
    Session session(connection);
    // The count tells whether --set was given at all, and the empty string whether it came without
    // TIME. Testing the string alone would turn a bare --set into a reading.
    if (set->count() > 0) {
      const ClockArgs clock = ParseTime(time->empty() ? Now() : *time);
      Check(LBSETCK(&clock), "setting the clock");
      return;
    }
    ClockReading reading{};
    Check(LBSENDCK(&reading), "reading the clock");
    std::printf("20%02u-%02u-%02u %02u:%02u:%02u\n", reading.year, reading.month, reading.day,
                reading.hour, reading.minute, reading.second);
  });
}

void AddVat(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("vat", "read the VAT rates, or set them");
  AddConnectionOptions(*command, connection);
  auto rates = std::make_shared<std::vector<std::string>>();
  command->add_option("--set", *rates, "set the rates of A, B, ... in percent (23.00 8.00 ...)")
      ->expected(1, 7);
  command->callback([&connection, rates] {
    Session session(connection);
    if (!rates->empty()) {
      std::vector<AmountArg> slots;
      // Taken by reference: each slot keeps a pointer into the string held by *rates, and a copy
      // made in the loop would be gone before LBSETPTU reads it. For the same reason slots must
      // live until the call returns.
      for (const std::string& r : *rates) slots.push_back({nullptr, r.c_str()});
      PtuArgs args{};
      args.rateCount = uint8_t(slots.size());
      args.rates = slots.data();
      Check(LBSETPTU(&args), "setting the VAT rates");
      return;
    }
    const tools::FiscalStatus status = tools::ReadFiscalStatus();
    // The position gives the letter: index 0 is A, index 6 is G. A slot without a rate is still
    // printed, as "-", so that the letters after it stay right.
    for (size_t i = 0; i < status.rates.size(); ++i) {
      std::printf("%c %s\n", char('A' + i),
                  status.rates[i].empty() ? "-" : status.rates[i].c_str());
    }
  });
}

void AddHeader(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("header", "set the receipt header");
  AddConnectionOptions(*command, connection);
  auto text = std::make_shared<std::string>();
  command->add_option("TEXT", *text, "the header, lines separated by line breaks")->required();
  command->callback([&connection, text] {
    // Converted before the session is opened, and kept in a local so that the pointer passed to
    // LBSETHDR stays valid during the call.
    const std::string header = tools::ToPrinterText(*text);
    Session session(connection);
    Check(LBSETHDR(header.c_str(), nullptr, nullptr), "setting the header");
  });
}

void AddDisplay(CLI::App& app, Connection& connection) {
  auto* command = app.add_subcommand("display", "show a text on the customer display");
  AddConnectionOptions(*command, connection);
  auto text = std::make_shared<std::string>();
  auto mode = std::make_shared<int>(0);
  auto* textOption = command->add_option("TEXT", *text, "the text");
  command->add_option("--mode", *mode, "the display operation (1 also opens the drawer)")
      ->capture_default_str()
      ->check(CLI::Range(0, 255));
  auto* clear = command->add_flag("--clear")->description("clear the display");
  // TEXT and --clear together are a command line error; the action itself refuses neither being
  // given, so past its check exactly one of them is present.
  clear->excludes(textOption);
  command->callback([&connection, clear, textOption, text, mode] {
    // Counts the option rather than testing the text, so that a TEXT given as "" is still shown
    // with the chosen mode. With --clear the value of --mode is not used.
    if (clear->count() == 0 && textOption->count() == 0)
      throw ToolError(Exit::kUsage, "display: TEXT or --clear");
    const std::string shown = tools::ToPrinterText(*text);
    Session session(connection);
    // Mode 2 with an empty text is the printer's way to clear the display.
    Check(clear->count() > 0 ? LBDSP(2, "") : LBDSP(*mode, shown.c_str()), "display");
  });
}

}  // namespace paragon::cli
