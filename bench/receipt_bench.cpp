// A whole receipt through the command functions, against the virtual printer on a
// pseudo-terminal answering at the pace of a 9600-baud line, in real time: header, N sale lines,
// the "$y" end. Reported per receipt: the wall time, the bytes both ways, the time those bytes
// take on a real 9600-baud line (10 bits a byte) and wall / wire.
//
// The printer's answers are paced; what the library writes reaches the printer at once, since a
// pseudo-terminal has no line speed. A ratio under 1 is therefore possible; what lies above the
// wire time is the library's own waiting (read time-outs, ENQ round trips).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "device.h"
#include "paragon/paragon.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "pty_server.h"

namespace {

namespace platform = paragon::platform;

constexpr uint32_t kBaud = 9600;

// Byte counts of the line the library opens: the native serial line, counted.
struct Traffic {
  uint64_t written = 0, read = 0;
};

class CountedLine final : public platform::SerialLine {
 public:
  CountedLine(std::unique_ptr<platform::SerialLine> line, Traffic& traffic)
      : line_(std::move(line)), traffic_(traffic) {}
  bool ApplySettings(uint32_t baud) override { return line_->ApplySettings(baud); }
  bool SetReadTimeouts(const platform::ReadTimeouts& t) override {
    return line_->SetReadTimeouts(t);
  }
  bool WatchReceivedChars() override { return line_->WatchReceivedChars(); }
  void Purge(platform::Purge what) override { line_->Purge(what); }
  bool MaxReceiveQueue(uint32_t* bytes) override { return line_->MaxReceiveQueue(bytes); }
  bool SetQueueSizes(uint32_t in, uint32_t out) override { return line_->SetQueueSizes(in, out); }
  bool Read(uint8_t* buffer, uint32_t count, uint32_t* received) override {
    const bool ok = line_->Read(buffer, count, received);
    traffic_.read += *received;
    return ok;
  }
  bool Write(const uint8_t* data, uint32_t count, uint32_t* written) override {
    const bool ok = line_->Write(data, count, written);
    traffic_.written += *written;
    return ok;
  }

 private:
  std::unique_ptr<platform::SerialLine> line_;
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

// Header, `lines` lines of 2 x 2.50 under A, the "$y" end with exact cash. 0 or the first
// failure.
int Receipt(int lines) {
  static const SaleLineArgs kLine{
      1, 0, "CHLEB RAZOWY KROJONY", Text("2"), 'A', Text("2.50"), Text("5.00"), Text(nullptr)};
  if (int r = LBTRSHDR(lines); r != 0) return r;
  for (int i = 1; i <= lines; ++i) {
    SaleLineArgs line = kLine;
    line.lineNo = uint8_t(i);
    if (int r = LBTRSLN(&line); r != 0) return r;
  }
  const std::string total = std::to_string(lines * 5) + ".00";
  XEnd1Args end{};
  end.flag11 = 1;
  end.code = "001";
  end.amount21 = Text(total.c_str());
  end.amount22 = Text(total.c_str());
  end.discount = Text("0");
  end.amount24 = Text(total.c_str());
  end.amount26 = Text("0");
  return LBTRXEND1(&end);
}

void BM_ReceiptAt9600Baud(benchmark::State& state) {
  const int lines = int(state.range(0));
  vprinter::DeviceOptions options;
  options.pace = true;
  options.baud = kBaud;
  vprinter::Device device(options, 0);
  vprinter::PtyServer server(device);
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Run(stop); });
  CountingFactory factory;
  platform::SetLineFactory(&factory);

  if (Port_Open(server.path().c_str(), int32_t(kBaud)) != 0) {
    state.SkipWithError("the pseudo-terminal did not open");
  } else {
    double wallSeconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      const int result = Receipt(lines);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(took.count());
      wallSeconds += took.count();
      if (result != 0) {
        state.SkipWithError(("receipt failed: " + std::to_string(result)).c_str());
        break;
      }
      // Keep the printer's memory small between receipts.
      server.WithDevice([](vprinter::Device& d) { d.paper().Clear(); });
    }
    const double receipts = double(state.iterations());
    const double bytes = double(factory.traffic.written + factory.traffic.read);
    const double wireSeconds = bytes * 10 / kBaud;
    state.counters["to_printer_B"] = double(factory.traffic.written) / receipts;
    state.counters["from_printer_B"] = double(factory.traffic.read) / receipts;
    state.counters["wire_ms"] = wireSeconds * 1000 / receipts;
    state.counters["wall_ms"] = wallSeconds * 1000 / receipts;
    state.counters["wall/wire"] = wallSeconds / wireSeconds;
    (void)Port_Close();
  }
  platform::SetLineFactory(nullptr);
  stop = true;
  serving.join();
}
BENCHMARK(BM_ReceiptAt9600Baud)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
