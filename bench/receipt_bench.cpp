// Whole exchanges against the virtual printer on a pseudo-terminal, paced at 9600 baud both ways
// in real time, in the default reception mode and with fast replies: receipts of 1, 10 and 40
// lines through the command functions, through the Df functions and through the sale API, a
// status query, a daily report. Reported per scenario (per receipt, query or report):
//
//   wall_ms      the time it took
//   wire_ms      the bytes both ways at 9600 baud, ten bits a byte (the ENQ round trips included)
//   silence_ms   20 ms per reply whose last chunk ends in silence (a chunk is 16 bytes)
//   extra_ms     340 ms per standard data reply: the one more chunk read after its end
//   floor_ms     wire + silence + extra (+ the printer's think time, 0 here): what the protocol
//                as the library runs it cannot go below; with fast replies, wire alone
//   wall/floor, wall/wire
//   cpu_us/cmd   the calling thread's CPU time per command; allocs/cmd its heap allocations
//                after a first warm-up run of the scenario (the server thread is not counted)
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "allocation_count.h"
#include "exports/library.h"
#include "paragon/paragon.h"
#include "platform/forwarding_line.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "vprinter/device.h"
#include "vprinter/pty_server.h"

namespace {

namespace platform = paragon::platform;

constexpr uint32_t kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000 / kBaud;
constexpr uint32_t kChunk = 16;
constexpr double kSilenceMs = 20;
constexpr double kExtraChunkMs = 20 + 20 * kChunk;  // a chunk read into silence
constexpr uint8_t kEsc = 0x1B, kEnq = 0x05;

// What crossed the line, taken apart on the fly (nothing is stored: no allocations).
struct Traffic {
  uint64_t written = 0, read = 0;
  uint64_t commands = 0, enqs = 0;
  uint64_t silentReplyEnds = 0, dataReplies = 0;

  void Wrote(const uint8_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t c = b[i];
      if (!outFrame_ && c == kEnq) ++enqs;
      Track(c, &outFrame_, &outPrev_, [&] { ++commands; });
    }
    written += n;
  }
  void Received(const uint8_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t c = b[i];
      if (inFrame_) {
        ++replyLength_;
        // The body opens with a number; "#Z" right after it makes a confirmation.
        if (bodyState_ == 0 && !(c >= '0' && c <= '9'))
          bodyState_ = c == '#' ? 1 : 3;
        else if (bodyState_ == 1)
          bodyState_ = c == 'Z' ? 2 : 3;
      }
      Track(c, &inFrame_, &inPrev_, [&] {
        if ((replyLength_ - 1) % kChunk != 0) ++silentReplyEnds;
        if (bodyState_ == 3) ++dataReplies;
      });
      if (inFrame_ && c == 'P' && replyLength_ == 0) {
        replyLength_ = 2;
        bodyState_ = 0;
      }
    }
    read += n;
  }
  void Clear() { *this = Traffic{}; }

 private:
  // ESC 'P' opens a frame, ESC '\' closes it.
  template <class OnEnd>
  static void Track(uint8_t c, bool* inFrame, uint8_t* prev, OnEnd onEnd) {
    if (*prev == kEsc && c == 'P') *inFrame = true;
    if (*inFrame && *prev == kEsc && c == '\\') {
      *inFrame = false;
      onEnd();
    }
    *prev = c;
  }
  bool outFrame_ = false, inFrame_ = false;
  uint8_t outPrev_ = 0, inPrev_ = 0;
  uint32_t replyLength_ = 0;
  int bodyState_ = 0;  // 0 number, 1 '#', 2 confirmation, 3 data
};

class CountedLine final : public platform::ForwardingLine {
 public:
  CountedLine(std::unique_ptr<platform::SerialLine> line, Traffic& traffic)
      : ForwardingLine(std::move(line)), traffic_(traffic) {}
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    const bool ok = ForwardingLine::Read(buffer, count, received);
    traffic_.Received(buffer, *received);
    return ok;
  }
  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    const bool ok = ForwardingLine::Write(data, count, written);
    traffic_.Wrote(data, *written);
    return ok;
  }

 private:
  Traffic& traffic_;
};

class CountingFactory final : public platform::LineFactory {
 public:
  Traffic traffic;
  std::unique_ptr<platform::SerialLine> Open(const char* name) override {
    auto line = platform::native::OpenSerialLine(name);
    if (!line) return nullptr;
    return std::make_unique<CountedLine>(std::move(line), traffic);
  }
};

AmountArg Text(const char* text) {
  return {nullptr, text};
}

constexpr const char* kTotals[] = {"5.00", "50.00", "200.00"};
const char* TotalText(int lines) {
  return kTotals[lines == 1 ? 0 : lines == 10 ? 1 : 2];
}

// Header, `lines` lines of 2 x 2.50 under A, the "$y" end with exact cash: 0 or the first failure.
int CommandReceipt(int lines) {
  static const SaleLineArgs kLine{
      1, 0, "CHLEB RAZOWY KROJONY", Text("2"), 'A', Text("2.50"), Text("5.00"), Text(nullptr)};
  if (int r = LBTRSHDR(lines); r != 0) return r;
  for (int i = 1; i <= lines; ++i) {
    SaleLineArgs line = kLine;
    line.lineNo = uint8_t(i);
    if (int r = LBTRSLN(&line); r != 0) return r;
  }
  const char* total = TotalText(lines);
  XEnd1Args end{};
  end.flag11 = 1;
  end.code = "001";
  end.amount21 = Text(total);
  end.amount22 = Text(total);
  end.discount = Text("0");
  end.amount24 = Text(total);
  end.amount26 = Text("0");
  return LBTRXEND1(&end);
}

// The same receipt through the Df functions (1 is success there): 0 or -1.
int ConvenienceReceipt(int lines) {
  if (DfTrsHdr(lines, 0, nullptr, nullptr, nullptr) != 1) return -1;
  for (int i = 1; i <= lines; ++i) {
    if (DfTrsLnSmp(i, "CHLEB RAZOWY KROJONY", "2", 'A', 250, 500) != 1) return -1;
  }
  const uint32_t total = uint32_t(lines) * 500;
  return DfTrsExitOkStd(0, "001", total, total) == 1 ? 0 : -1;
}

// The same receipt through the sale API (1 is success there): 0 or -1.
int SaleReceipt(int lines) {
  if (ZebDF_Transaction_Begin(uint8_t(lines)) != 1) return -1;
  for (int i = 1; i <= lines; ++i) {
    if (ZebDF_Transaction_AddLine("CHLEB RAZOWY KROJONY", "2", "A", "2.50", "5.00") != 1) return -1;
  }
  return ZebDF_Transaction_End("", TotalText(lines), "1", "KASJER") == 1 ? 0 : -1;
}

int StatusQuery() {
  StatusRecord status{};
  return LBFSTRQ(&status);
}

int DailyReport() {
  const DayRepArgs args{};
  return LBDAYREP(&args);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// How a scenario's program gets to the printer and lets it go again: the port opened as it is,
// or the sale API's own opening, which also finds out the printer and reads its VAT rates.
struct Session {
  int (*open)(const char* path);
  void (*close)();
};
constexpr Session kPort{[](const char* path) { return int(Port_Open(path, int32_t(kBaud))); },
                        [] { (void)Port_Close(); }};
constexpr Session kSale{[](const char* path) { return int(ZebDF_Open(path)); }, ZebDF_Close};

// Runs `scenario` against the paced printer; state.range(1) selects fast replies.
template <class Scenario>
void RunScenario(benchmark::State& state, Scenario scenario, const Session& session = kPort) {
  const bool fast = state.range(1) != 0;
  vprinter::DeviceOptions options;
  options.pace = true;
  options.baud = kBaud;
  vprinter::Device device(options, 0);
  vprinter::PtyServer server(device);
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Run(stop); });
  CountingFactory factory;
  platform::SetLineFactory(&factory);
  paragon::ResponseFrame& receiver = paragon::Lib().link.response;
  const bool programMode = receiver.FastReplies();
  receiver.SetFastReplies(fast);

  if (session.open(server.path().c_str()) != 0) {
    state.SkipWithError("the printer on the pseudo-terminal did not open");
  } else if (int warm = scenario(); warm != 0) {
    state.SkipWithError(("warm-up failed: " + std::to_string(warm)).c_str());
  } else {
    server.WithDevice([](vprinter::Device& d) { d.paper().Clear(); });
    factory.traffic.Clear();
    double wallSeconds = 0, cpuSeconds = 0;
    const uint64_t allocationsBefore = paragon::bench::AllocationsCounted();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuSeconds();
      const int result = [&] {
        const paragon::bench::CountedAllocations counting;
        return scenario();
      }();
      cpuSeconds += ThreadCpuSeconds() - cpuStart;
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(took.count());
      wallSeconds += took.count();
      if (result != 0) {
        state.SkipWithError(("scenario failed: " + std::to_string(result)).c_str());
        break;
      }
      // Keep the printer's memory small between runs.
      server.WithDevice([](vprinter::Device& d) { d.paper().Clear(); });
    }
    const Traffic& t = factory.traffic;
    const double runs = double(state.iterations());
    const double commands = double(t.commands);
    const double wireMs = double(t.written + t.read) * kByteMs / runs;
    const double silenceMs = fast ? 0 : double(t.silentReplyEnds) * kSilenceMs / runs;
    const double extraMs = fast ? 0 : double(t.dataReplies) * kExtraChunkMs / runs;
    const double floorMs = wireMs + silenceMs + extraMs;
    const double wallMs = wallSeconds * 1000 / runs;
    state.counters["cmds"] = commands / runs;
    state.counters["wall_ms"] = wallMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["silence_ms"] = silenceMs;
    state.counters["extra_ms"] = extraMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["wall/floor"] = wallMs / floorMs;
    state.counters["wall/wire"] = wallMs / wireMs;
    state.counters["cpu_us/cmd"] = cpuSeconds * 1e6 / commands;
    state.counters["allocs/cmd"] =
        double(paragon::bench::AllocationsCounted() - allocationsBefore) / commands;
  }
  session.close();
  receiver.SetFastReplies(programMode);
  platform::SetLineFactory(nullptr);
  stop = true;
  serving.join();
}

void BM_CommandReceipt(benchmark::State& state) {
  const int lines = int(state.range(0));
  RunScenario(state, [lines] { return CommandReceipt(lines); });
}
void BM_ConvenienceReceipt(benchmark::State& state) {
  const int lines = int(state.range(0));
  RunScenario(state, [lines] { return ConvenienceReceipt(lines); });
}
void BM_SaleReceipt(benchmark::State& state) {
  const int lines = int(state.range(0));
  RunScenario(
      state, [lines] { return SaleReceipt(lines); }, kSale);
}
void BM_StatusQuery(benchmark::State& state) {
  RunScenario(state, StatusQuery);
}
void BM_DailyReport(benchmark::State& state) {
  RunScenario(state, DailyReport);
}

// Arguments: lines (0 where there are none), fast replies (0 or 1).
void Scenarios(benchmark::internal::Benchmark* b, bool receipts) {
  if (receipts) {
    b->ArgsProduct({{1, 10, 40}, {0, 1}});
  } else {
    b->ArgsProduct({{0}, {0, 1}});
  }
  b->ArgNames({"lines", "fast"})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
BENCHMARK(BM_CommandReceipt)->Apply([](auto* b) { Scenarios(b, true); });
BENCHMARK(BM_ConvenienceReceipt)->Apply([](auto* b) { Scenarios(b, true); });
BENCHMARK(BM_SaleReceipt)->Apply([](auto* b) { Scenarios(b, true); });
BENCHMARK(BM_StatusQuery)->Apply([](auto* b) { Scenarios(b, false); });
BENCHMARK(BM_DailyReport)->Apply([](auto* b) { Scenarios(b, false); });

}  // namespace

BENCHMARK_MAIN();
