// Setup + Build of request frames: time per command and heap allocations per command once the
// field list is warm (expected 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "protocol/link.h"

namespace {

using paragon::ParamDesc;
using paragon::RequestFrame;
namespace pt = paragon;

// The sale line "$l": two leading bytes, name, quantity, VAT letter, price, gross, discount.
constexpr ParamDesc kSaleLineTable[] = {
    {pt::PT_BYTE, 0, 0, 0},        {pt::PT_BYTE, 0, 0, 4},
    {pt::PT_TEXT, 40, 0, 0},       {pt::PT_AMOUNT | 0x30, 16, 10, 10},
    {pt::PT_TEXT | 0x20, 1, 0, 0}, {pt::PT_AMOUNT, 10, 6, 4},
    {pt::PT_AMOUNT, 10, 6, 4},     {pt::PT_AMOUNT, 10, 8, 2},
};

#pragma pack(push, 1)
struct SaleLineRecord {
  uint8_t lineNo;
  uint8_t discountKind;
  const char* name;
  AmountArg quantity;
  const char* vatLetter;
  AmountArg price;
  AmountArg gross;
  AmountArg discount;
};
#pragma pack(pop)

// Runs one Setup + Build per iteration after a warm-up command, and reports the allocations.
template <typename Prepare>
void RunCommands(benchmark::State& state, Prepare setup) {
  std::vector<uint8_t> tx(RequestFrame::kCapacity);
  paragon::Link link;
  RequestFrame& frame = link.request;
  uint32_t length = 0;
  auto command = [&] {
    if (setup(frame) != 0 || frame.Build(RequestFrame::kCapacity, tx.data(), &length) != 0) {
      state.SkipWithError("command refused");
    }
  };
  command();  // warm-up: the field list grows to its size here
  const uint64_t before = paragon::bench::AllocationsCounted();
  {
    const paragon::bench::CountedAllocations counting;
    for (auto _ : state) {
      command();
      benchmark::DoNotOptimize(tx.data());
      benchmark::ClobberMemory();
    }
  }
  const uint64_t allocations = paragon::bench::AllocationsCounted() - before;
  state.counters["allocs/cmd"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  state.counters["frame_bytes"] = length;
}

void BM_SaleLine(benchmark::State& state) {
  static const uint32_t price = 349, gross = 698, discount = 0;
  static const char vat[] = "A";
  SaleLineRecord record{1,
                        0,
                        "Chleb razowy krojony 500g",
                        {nullptr, "2.000"},
                        vat,
                        {pt::AmountToText, &price},
                        {pt::AmountToText, &gross},
                        {pt::AmountToText, &discount}};
  RunCommands(state, [&](RequestFrame& frame) {
    return frame.Setup(0x05, "$l", sizeof kSaleLineTable, kSaleLineTable, &record);
  });
}
BENCHMARK(BM_SaleLine);

// A frame of 1998 bytes: one byte parameter and 51 texts of 38 characters.
void BM_LongFrame(benchmark::State& state) {
  static const ParamDesc table[] = {{pt::PT_BYTE, 0, 0, 0}, {pt::PT_TEXTS, 40, 0, 0}};
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  for (int i = 0; i < 51; ++i) {
    texts.push_back(std::string(36, char('a' + i % 26)) + char('0' + i / 10) + char('0' + i % 10));
  }
  for (const std::string& t : texts) pointers.push_back(t.c_str());
#pragma pack(push, 1)
  struct {
    uint8_t first;
    uint32_t count;
    const char* const* items;
  } record{1, uint32_t(pointers.size()), pointers.data()};
#pragma pack(pop)
  RunCommands(state, [&](RequestFrame& frame) {
    return frame.Setup(0x05, "#x", sizeof table, table, &record);
  });
}
BENCHMARK(BM_LongFrame);

}  // namespace

BENCHMARK_MAIN();
