// paragond's worker and HTTP interface in this process against the virtual printer on a
// pseudo-terminal, paced at 9600 baud both ways: how many receipt jobs a minute go through from
// POST /receipts to printed, and how long GET /status takes while they print. Reported:
//
//   jobs_per_minute   receipts of LINES lines (default 3), JOBS of them (default 20)
//   status_ms         p50, p99 and max of GET /status, asked back to back during the run
//
//   build/bench/bench/agent_bench [JOBS] [LINES]
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "events.h"
#include "journal.h"
#include "pty_server.h"
#include "server.h"
#include "worker.h"

namespace {

using Clock = std::chrono::steady_clock;
using paragon::agent::Events;
using paragon::agent::Journal;
using paragon::agent::Server;
using paragon::agent::ServerOptions;
using paragon::agent::Worker;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

nlohmann::json Receipt(int lines) {
  nlohmann::json receipt = {{"lines", nlohmann::json::array()}};
  for (int i = 0; i < lines; ++i) {
    receipt["lines"].push_back({{"name", "Towar " + std::to_string(i)},
                                {"quantity", "1"},
                                {"price", "2.50"},
                                {"vat", "A"}});
  }
  return receipt;
}

}  // namespace

int main(int argc, char** argv) {
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 20;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 3;

  vprinter::DeviceOptions printerOptions;
  printerOptions.pace = true;
  printerOptions.baud = 9600;
  vprinter::Device device(printerOptions, 0);
  vprinter::PtyServer pty(device);
  std::atomic<bool> stopPrinter{false};
  std::thread printer([&] { pty.Run(stopPrinter); });

  char dirTemplate[] = "/tmp/agent_bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  {
    Journal journal(dir + "/printer.journal");
    Events events;
    Worker worker(journal, events, {pty.path(), 9600, std::chrono::milliseconds(1000)});
    ServerOptions options;
    options.port = 0;
    options.token = "bench-token-bench-token-bench-token";
    Server server(options, journal, worker, events);
    const int port = server.Bind();
    worker.Start();
    std::thread serving([&] { server.Serve(); });

    httplib::Headers auth = {{"Authorization", "Bearer " + options.token}};
    std::atomic<bool> done{false};
    std::vector<double> latencies;
    std::thread asker([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_default_headers(auth);
      while (!done) {
        const auto start = Clock::now();
        auto res = client.Get("/status");
        if (res && res->status == 200) latencies.push_back(Ms(Clock::now() - start));
      }
    });

    httplib::Client client("127.0.0.1", port);
    client.set_default_headers(auth);
    const auto start = Clock::now();
    for (int i = 0; i < jobs; ++i) {
      const nlohmann::json body = {{"client_id", "bench-" + std::to_string(i)},
                                   {"receipt", Receipt(lines)}};
      auto res = client.Post("/receipts", body.dump(), "application/json");
      if (!res || res->status != 201) {
        std::fprintf(stderr, "agent_bench: POST /receipts failed\n");
        return 1;
      }
    }
    // The last job printed means every one before it did: the worker takes them in order.
    for (;;) {
      auto res = client.Get("/jobs/" + std::to_string(jobs));
      if (res && nlohmann::json::parse(res->body)["state"] == "printed") break;
      if (res && nlohmann::json::parse(res->body)["state"] == "held") {
        std::fprintf(stderr, "agent_bench: a job was held: %s\n", res->body.c_str());
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double elapsed = Ms(Clock::now() - start);
    done = true;
    asker.join();
    server.Stop();
    serving.join();
    worker.Stop();

    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[size_t(q * double(latencies.size() - 1))]; };
    std::printf("receipts of %d lines at 9600 baud: %d jobs in %.0f ms, %.1f jobs per minute\n",
                lines, jobs, elapsed, jobs * 60000.0 / elapsed);
    if (!latencies.empty()) {
      std::printf(
          "GET /status while they printed: %zu answers, p50 %.2f ms, p99 %.2f ms, "
          "max %.2f ms\n",
          latencies.size(), at(0.5), at(0.99), latencies.back());
    }
  }
  stopPrinter = true;
  printer.join();
  std::filesystem::remove_all(dir);
  return 0;
}
