// paragon-pos.dll, the receipt engine, as a Windows point-of-sale program takes it: linked
// through its import library and loaded beside paragon.dll, JSON in and out. Receipts checked
// without a printer, then printed on the virtual printer on a COM port of this test's own
// (run_with_peers.sh --vprinter ... --port COM11), each test against a printer just switched on.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dll_test_support.h"
#include "paragon/paragon.h"
#include "paragon/pos.h"

namespace {

using Json = nlohmann::json;
using paragon::testing::FromEnvironment;
using paragon::testing::ReadWholeFile;

// The engine's reply, parsed and given back to it.
Json Reply(char* text) {
  if (text == nullptr) {
    ADD_FAILURE() << "the engine returned NULL";
    return Json();
  }
  Json reply = Json::parse(text, nullptr, false);
  EXPECT_FALSE(reply.is_discarded()) << text;
  paragon_pos_free(text);
  return reply;
}

// The result of a reply that must be {"ok": true, "result": ...}.
Json Result(char* text) {
  const Json reply = Reply(text);
  EXPECT_TRUE(reply.is_object() && reply.value("ok", false)) << reply;
  return reply.is_object() ? reply.value("result", Json()) : Json();
}

Json ReceiptJob(Json lines) {
  return {{"kind", "receipt"}, {"receipt", {{"lines", std::move(lines)}, {"cash", "20.00"}}}};
}

// The example receipt: 18.38 to pay, 20.00 given.
const Json kSale = ReceiptJob(
    {{{"name", "Chleb żytni"}, {"quantity", "1"}, {"price", "4.50"}, {"vat", "B"}},
     {{"name", "Śledź w oleju"}, {"quantity", "2"}, {"price", "3.20"}, {"vat", "A"}},
     {{"name", "Ser gouda"}, {"quantity", "0.25"}, {"price", "29.90"}, {"vat", "B"}}});

// Eleven lines of the most a line may be: each fits, their total is past the most a receipt may
// be (9999999.99).
Json PastTheTotal() {
  Json lines = Json::array();
  for (int i = 0; i < 11; ++i) {
    lines.push_back({{"name", "Lodówka"}, {"quantity", "1"}, {"price", "999999.99"}, {"vat", "A"}});
  }
  return ReceiptJob(lines);
}

// A rate the virtual printer does not have (it starts with A, B and C): only the printer tells.
const Json kNoSuchRate =
    ReceiptJob({{{"name", "Sok"}, {"quantity", "1"}, {"price", "3.00"}, {"vat", "E"}}});

// A refused job's reply: it broke a rule, this one, and nothing was printed.
void ExpectInvalid(char* text, const std::string& field) {
  const Json reply = Reply(text);
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(reply.value("ok", true), false) << reply;
  const Json error = reply.value("error", Json::object());
  EXPECT_EQ(error.value("kind", ""), "invalid") << reply;
  EXPECT_EQ(error.value("field", ""), field) << reply;
  EXPECT_EQ(error.value("outcome", ""), "not_printed") << reply;
}

// The table's shorthand undone: in an array, an object with "times": N is N copies of it.
Json Expanded(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items()) out[key] = Expanded(item);
    return out;
  }
  if (!value.is_array()) return value;
  Json out = Json::array();
  for (const Json& item : value) {
    if (!item.is_object() || !item.contains("times")) {
      out.push_back(Expanded(item));
      continue;
    }
    Json one = item;
    one.erase("times");
    for (int i = 0; i < item["times"].get<int>(); ++i) out.push_back(Expanded(one));
  }
  return out;
}

// The table of receipts every front end runs (tests/receipts/limits.json), checked without a
// printer: the same rows accepted, the same fields refused, as on Linux.
TEST(PosDll, TheTableOfReceiptsIsCheckedAsByEveryFrontEnd) {
  std::ifstream in(PARAGON_RECEIPT_TABLE);
  ASSERT_TRUE(in) << PARAGON_RECEIPT_TABLE;
  const Json table = Json::parse(in, nullptr, false);
  ASSERT_TRUE(table.is_object() && table.contains("rows"));
  for (const Json& row : table["rows"]) {
    const std::string name = row.value("name", "");
    const std::string expect = row.value("expect", "");
    const Json job = {{"kind", "receipt"}, {"receipt", Expanded(row["receipt"])}};
    const Json reply = Reply(paragon_pos_check(nullptr, job.dump().c_str()));
    if (expect == "accepted" || row.value("needs_printer", false)) {
      EXPECT_TRUE(reply.value("ok", false)) << name << ": " << reply;
    } else {
      EXPECT_EQ(reply.value("error", Json::object()).value("field", ""), expect)
          << name << ": " << reply;
    }
  }
}

TEST(PosDll, VersionNamesTheEngineTheDriverAndTheJobKinds) {
  const Json result = Result(paragon_pos_version());
  EXPECT_EQ(result.value("engine", ""), PARAGON_VERSION);
  EXPECT_EQ(result.value("driver", ""), PARAGON_VERSION);
  std::vector<std::string> kinds;
  for (const Json& k : result.value("kinds", Json::array())) kinds.push_back(k.value("kind", ""));
  EXPECT_EQ(kinds, (std::vector<std::string>{"receipt", "cash_in", "cash_out", "daily_report",
                                             "periodic_report", "cash_report", "printer_check",
                                             "set_clock", "set_vat_rates", "set_header"}));
}

TEST(PosDll, ChecksWithoutAPrinter) {
  const Json sale = Result(paragon_pos_check(nullptr, kSale.dump().c_str()));
  EXPECT_EQ(sale.value("total", ""), "18.38") << sale;
  EXPECT_EQ(sale.value("vat_totals", Json()), (Json{{"A", "6.40"}, {"B", "11.98"}})) << sale;
  EXPECT_EQ(sale["printed"].value("lines", Json()),
            (Json{"Chleb żytni", "Śledź w oleju", "Ser gouda"}))
      << "the names as printed, Polish letters and all";

  ExpectInvalid(paragon_pos_check(nullptr, PastTheTotal().dump().c_str()), "lines");
  Json free = kSale;
  free["receipt"]["lines"][1]["price"] = "0.00";
  ExpectInvalid(paragon_pos_check(nullptr, free.dump().c_str()), "lines[1].price");
  ExpectInvalid(paragon_pos_check(nullptr, "{\"kind\": \"receipt\""), "");
}

// The engine on the virtual printer's COM port.
class PosOnPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STRNE(port_, "") << "run through run_with_peers.sh --vprinter";
    char* error = nullptr;
    pos_ = paragon_pos_open(Json{{"port", port_}}.dump().c_str(), &error);
    ASSERT_NE(pos_, nullptr) << (error != nullptr ? error : "(no error reply)");
  }
  void TearDown() override { paragon_pos_close(pos_); }

  std::string Paper() const { return ReadWholeFile(paper_); }

  const char* port_ = FromEnvironment("PARAGON_PRINTER_PORT");
  const std::string paper_ = FromEnvironment("PARAGON_PRINTER_PAPER");
  paragon_pos* pos_ = nullptr;
};

TEST_F(PosOnPrinter, PrintsReceiptsWithTheNumbersThePrinterGives) {
  for (int number : {1, 2}) {
    const Json result = Result(paragon_pos_run(pos_, kSale.dump().c_str(), nullptr, nullptr));
    EXPECT_EQ(result.value("receipt_number", 0), number) << result;
    EXPECT_EQ(result.value("total", ""), "18.38") << result;
    EXPECT_EQ(result.value("change", ""), "1.62") << result;
    EXPECT_EQ(result.value("printed_at", "").substr(0, 11), "2024-05-23T") << result;
  }
  const std::string paper = Paper();
  for (const char* text : {"PARAGON FISKALNY", "Chleb żytni\n", "Śledź w oleju\n", "nr 0001",
                           "nr 0002", "SUMA PLN                           18.38"}) {
    EXPECT_NE(paper.find(text), std::string::npos) << text << " not in:\n" << paper;
  }
}

TEST_F(PosOnPrinter, RefusedReceiptsPrintNothing) {
  // One the engine refuses by its own rules, one it refuses by the printer's rates.
  ExpectInvalid(paragon_pos_run(pos_, PastTheTotal().dump().c_str(), nullptr, nullptr),
                "lines");
  ExpectInvalid(paragon_pos_check(pos_, kNoSuchRate.dump().c_str()), "lines[0].vat");
  ExpectInvalid(paragon_pos_run(pos_, kNoSuchRate.dump().c_str(), nullptr, nullptr),
                "lines[0].vat");

  EXPECT_EQ(Paper(), "") << "nothing on the paper";
  const Json status = Result(paragon_pos_status(pos_));
  EXPECT_EQ(status.value("ready", false), true) << "no receipt left open: " << status;
  EXPECT_EQ(status["fiscal"].value("last_receipt", -1), 0) << status;
}

}  // namespace
