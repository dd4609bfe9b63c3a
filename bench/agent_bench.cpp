// paragond's worker and HTTP interface in this process against the virtual printer on a
// pseudo-terminal, paced at 9600 baud both ways. Reported:
//
//   jobs_per_minute  receipts of LINES lines (default 3), JOBS of them (default 20), from the
//                    first POST /receipts to the last one printed, with 64 event streams open
//   wire floor       the same receipts printed by the library alone, its bytes both ways at ten
//                    bits a byte: the receipts a minute the line itself allows, and the ratio
//   status_ms        p50, p99 and max of GET /status, asked back to back while they print
//   post_ms          POST /receipts to its 201, p50 and p99
//   big journal      GET /jobs (a page of 50) and POST /receipts, p50 and p99, with 100 000 jobs
//                    in the journal (the worker's printer away, so the jobs stay queued)
//   next job         the worker's query for its next job with 100 000 jobs queued, against an
//                    empty journal
//   stale resume     an event stream resumed with an id of an earlier run while 100 000 jobs wait
//                    for an operator: the time to its first event and to its last, the bytes,
//                    the agent's peak memory before and after, POST /receipts p99 meanwhile
//
//   build/bench/bench/agent_bench [JOBS] [LINES]
#include <httplib.h>
#include <paragon/paragon.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "agent/http/server.h"
#include "agent/jobs/submissions.h"
#include "agent/jobs/worker.h"
#include "agent/journal/events.h"
#include "agent/journal/journal.h"
#include "agent/metrics/metrics.h"
#include "receipt/fast_replies.h"
#include "receipt/print.h"
#include "receipt/receipt.h"
#include "receipt/receipt_json.h"
#include "vprinter/device.h"
#include "vprinter/pty_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using paragon::agent::Events;
using paragon::agent::Journal;
using paragon::agent::Metrics;
using paragon::agent::Server;
using paragon::agent::Submissions;
using paragon::agent::ServerOptions;
using paragon::agent::Worker;

constexpr int kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000 / kBaud;
constexpr int kStreams = 64;
const std::string kToken = "bench-token-bench-token-bench-token";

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

struct Quantiles {
  std::vector<double> samples;
  double At(double q) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[size_t(q * double(samples.size() - 1))];
  }
};

// The bytes of the library's traffic log: each line after "Read:" or "Written:" shows up to 16
// bytes as hex pairs in columns of three characters.
long LoggedBytes(const std::string& path) {
  std::ifstream in(path);
  long bytes = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == 'R' || line[0] == 'W') continue;
    for (size_t column = 0; column < 16 && column * 3 + 1 < line.size(); ++column) {
      if (line[column * 3] != ' ') ++bytes;
    }
  }
  return bytes;
}

// An agent (journal, worker, server) on `port`, served on a thread of its own.
struct Agent {
  Journal journal;
  Events events;
  Metrics metrics;
  Worker worker;
  Submissions submissions;
  Server server;
  int port;
  std::thread serving;

  Agent(const std::string& journalPath, const std::string& printer)
      : journal(journalPath),
        // A benchmark without its journal measures nothing: it ends as a failure.
        worker(journal, events, metrics, {printer, kBaud, std::chrono::milliseconds(1000)},
               [](int) { std::abort(); }),
        submissions(journal, worker, events),
        server(Options(), journal, worker, events, submissions, metrics),
        port(server.Bind()) {
    worker.Start();
    serving = std::thread([this] { server.Serve(); });
  }
  ~Agent() {
    server.Stop();
    serving.join();
    worker.Stop();
  }
  static ServerOptions Options() {
    ServerOptions options;
    options.port = 0;
    options.token = kToken;
    return options;
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_default_headers({{"Authorization", "Bearer " + kToken}});
    return client;
  }
};

bool Post(httplib::Client& client, const std::string& id, const nlohmann::json& receipt,
          Quantiles* latency) {
  const nlohmann::json body = {{"client_id", id}, {"receipt", receipt}};
  const auto start = Clock::now();
  auto res = client.Post("/receipts", body.dump(), "application/json");
  if (latency) latency->samples.push_back(Ms(Clock::now() - start));
  if (res && res->status == 201) return true;
  std::fprintf(stderr, "agent_bench: POST /receipts %s after %.0f ms: %s\n", id.c_str(),
               Ms(Clock::now() - start),
               res ? (std::to_string(res->status) + " " + res->body).c_str()
                   : httplib::to_string(res.error()).c_str());
  return false;
}

// Receipts through the agent, with 64 event streams open and /status asked all the while.
double PrintThroughAgent(const std::string& dir, const std::string& printer, int jobs, int lines) {
  Agent agent(dir + "/printer.journal", printer);
  std::atomic<bool> done{false};
  std::vector<std::thread> streams;
  std::atomic<int> streaming{0};
  for (int i = 0; i < kStreams; ++i) {
    streams.emplace_back([&] {
      httplib::Client client = agent.Client();
      bool counted = false;
      client.Get("/events", [&](const char*, size_t) {
        if (!counted) ++streaming, counted = true;
        return !done;
      });
    });
  }
  Quantiles status;
  std::thread asker([&] {
    httplib::Client client = agent.Client();
    while (!done) {
      const auto start = Clock::now();
      auto res = client.Get("/status");
      if (res && res->status == 200) status.samples.push_back(Ms(Clock::now() - start));
    }
  });
  httplib::Client client = agent.Client();
  Quantiles post;
  const auto start = Clock::now();
  for (int i = 0; i < jobs; ++i) {
    if (!Post(client, "bench-" + std::to_string(i), Receipt(lines), &post)) {
      std::fprintf(stderr, "agent_bench: POST /receipts failed\n");
      std::exit(1);
    }
  }
  // The last job printed means every one before it did: the worker takes them in order.
  for (;;) {
    auto res = client.Get("/jobs/" + std::to_string(jobs));
    const auto state = res ? nlohmann::json::parse(res->body).value("state", "") : "";
    if (state == "printed") break;
    if (state == "held") {
      std::fprintf(stderr, "agent_bench: a job was held: %s\n", res->body.c_str());
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double elapsed = Ms(Clock::now() - start);
  done = true;
  asker.join();
  agent.server.Stop();  // ends the streams
  for (auto& t : streams) t.join();
  std::printf(
      "receipts of %d lines at %d baud: %d jobs in %.0f ms, %.1f jobs per minute (%d of %d "
      "event streams were open)\n",
      lines, kBaud, jobs, elapsed, jobs * 60000.0 / elapsed, streaming.load(), kStreams);
  std::printf(
      "GET /status while they printed: %zu answers, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      status.samples.size(), status.At(0.5), status.At(0.99), status.At(1.0));
  std::printf("POST /receipts to 201: p50 %.2f ms, p99 %.2f ms\n", post.At(0.5), post.At(0.99));
  return elapsed;
}

// The same receipts by the library alone: the bytes both ways, at the line's speed.
double WireFloorMs(const std::string& dir, const std::string& printer, int jobs, int lines) {
  const std::string log = dir + "/traffic.log";
  const auto receipt = paragon::tools::ParseReceipt(Receipt(lines).dump());
  if (Port_LoggingStart(log.c_str()) != PARAGON_OK || Port_Open(printer.c_str(), kBaud) != 0) {
    std::fprintf(stderr, "agent_bench: the library alone cannot reach the printer\n");
    std::exit(1);
  }
  const paragon::tools::PrinterFacts facts;  // the virtual printer's: the newer generation
  for (int i = 0; i < jobs; ++i) (void)paragon::tools::PrintReceipt(receipt, facts);
  (void)Port_Close();
  (void)Port_LoggingStop();
  return double(LoggedBytes(log)) * kByteMs;
}

// The process's peak resident memory so far, in MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  }
  return 0;
}

// 100 000 jobs in the journal, written in one transaction beside the agent's own connection.
void FillJournal(const std::string& path, int count, const char* state = "printed") {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO jobs (client_id, kind, body, state) VALUES (?, 'receipt', ?, ?)",
                     -1, &insert, nullptr);
  const std::string body = nlohmann::json{{"receipt", Receipt(3)}}.dump();
  for (int i = 0; i < count; ++i) {
    const std::string id = "old-" + std::to_string(i);
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, body.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, state, -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void BigJournal(const std::string& dir) {
  const std::string path = dir + "/big.journal";
  { Journal create(path); }
  constexpr int kJobs = 100000;
  FillJournal(path, kJobs);
  Agent agent(path, dir + "/no-printer");
  httplib::Client client = agent.Client();
  Quantiles list, post;
  for (int i = 0; i < 300; ++i) {
    const auto start = Clock::now();
    auto res = client.Get("/jobs");
    if (!res || res->status != 200) std::exit(1);
    list.samples.push_back(Ms(Clock::now() - start));
    if (!Post(client, "big-" + std::to_string(i), Receipt(3), &post)) std::exit(1);
  }
  std::printf(
      "with %d jobs in the journal: GET /jobs p50 %.2f ms, p99 %.2f ms; POST /receipts "
      "p50 %.2f ms, p99 %.2f ms\n",
      kJobs, list.At(0.5), list.At(0.99), post.At(0.5), post.At(0.99));
}

// The worker's query for its next job, its mean over many, in an empty journal and with 100 000
// jobs queued before it.
void NextJob(const std::string& dir) {
  const auto meanMs = [](Journal& journal) {
    constexpr int kTimes = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < kTimes; ++i) (void)journal.Next();
    return Ms(Clock::now() - start) / kTimes;
  };
  const std::string emptyPath = dir + "/empty.journal", queuedPath = dir + "/queued.journal";
  Journal empty(emptyPath);
  bool created = false;
  empty.Add("one", "receipt", "{}", &created);
  { Journal create(queuedPath); }
  FillJournal(queuedPath, 100000, "queued");
  Journal queued(queuedPath);
  const double emptyMs = meanMs(empty), queuedMs = meanMs(queued);
  std::printf("the next job: %.3f ms with one job queued, %.3f ms with 100000 (%.2fx)\n",
              emptyMs, queuedMs, queuedMs / emptyMs);
}

void StaleResume(const std::string& dir) {
  const std::string path = dir + "/waiting.journal";
  { Journal create(path); }
  constexpr int kJobs = 100000;
  FillJournal(path, kJobs, "held");
  Agent agent(path, dir + "/no-printer");
  const double peakBefore = PeakMiB();
  std::atomic<bool> done{false};
  long bytes = 0;
  double firstMs = 0;
  int jobs = 0;
  const auto start = Clock::now();
  std::thread reader([&] {
    httplib::Client client = agent.Client();
    std::string pending;
    client.Get("/events", {{"Last-Event-ID", "1-1"}}, [&](const char* data, size_t size) {
      if (bytes == 0) firstMs = Ms(Clock::now() - start);
      bytes += long(size);
      pending.append(data, size);
      for (size_t at; (at = pending.find("event: job\n")) != std::string::npos;) {
        ++jobs;
        pending.erase(0, at + 11);
      }
      if (pending.size() > 16) pending.erase(0, pending.size() - 16);
      return jobs < kJobs;
    });
    done = true;
  });
  httplib::Client client = agent.Client();
  Quantiles post;
  for (int i = 0; !done; ++i) {
    if (!Post(client, "resume-" + std::to_string(i), Receipt(3), &post)) std::exit(1);
  }
  reader.join();
  std::printf(
      "a stale resume with %d jobs waiting: first bytes after %.1f ms, all %d jobs after %.0f ms, "
      "%.1f MiB; the process's peak memory %.1f MiB before, %.1f MiB after; POST /receipts "
      "meanwhile p50 %.2f ms, p99 %.2f ms (%zu)\n",
      kJobs, firstMs, jobs, Ms(Clock::now() - start), double(bytes) / (1 << 20), peakBefore,
      PeakMiB(), post.At(0.5), post.At(0.99), post.samples.size());
}

}  // namespace

int main(int argc, char** argv) {
  paragon::tools::StartWithFastReplies(argv);  // as paragond runs
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 20;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 3;

  vprinter::DeviceOptions printerOptions;
  printerOptions.pace = true;
  printerOptions.baud = kBaud;
  vprinter::Device device(printerOptions, 0);
  vprinter::PtyServer pty(device);
  std::atomic<bool> stopPrinter{false};
  std::thread printer([&] { pty.Run(stopPrinter); });

  char dirTemplate[] = "/tmp/agent_bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const double agentMs = PrintThroughAgent(dir, pty.path(), jobs, lines);
  const double floorMs = WireFloorMs(dir, pty.path(), jobs, lines);
  std::printf(
      "the wire's floor for the same %d receipts: %.0f ms, %.1f receipts per minute; "
      "agent/floor %.2f\n",
      jobs, floorMs, jobs * 60000.0 / floorMs, agentMs / floorMs);
  BigJournal(dir);
  NextJob(dir);
  StaleResume(dir);

  stopPrinter = true;
  printer.join();
  std::filesystem::remove_all(dir);
  return 0;
}
