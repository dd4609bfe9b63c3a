// `paragon fleet` against a simulated fleet on a mosquitto of its own on 127.0.0.1: PRINTERS
// printers (default 1000) over SITES sites (default 20), each with its retained `online` and
// `status` as paragond publishes them, and one simulated agent for them all that answers every
// job on its results topic as paragond does (queued, printing, printed, then a new status; a job
// it already has, with its last state at once). The broker runs with the configuration the
// agent's README gives an office (max_queued_messages 100000), and once more with mosquitto's
// default for the table. Reported for the fleet and for a tenth of it, each command as a child
// with its wall time, its CPU time and its peak memory (maximum resident set; both from wait4):
//
//   fleet              the table, RUNS times (default 5): p50 and max of the time, max memory
//   fleet --json       the same as JSON
//   send daily_report  a daily report to every printer, until each one's "printed", RUNS times
//   send cash_in       a cash_in to every printer RUNS times, then the first again RUNS times
//                      (the same jobs: each agent answers with the job it has)
//
// Each run is checked: a row for every printer, every outcome "printed".
//
//   build/linux/bench/fleet_bench [PRINTERS] [SITES] [RUNS]
//
// FLEET_BENCH_TOOL names another `paragon` to measure (an older build, or a wrapper).
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/broker.h"
#include "receipt/status.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(60);
constexpr int kQos = 1;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string Site(int printer, int sites) {
  char name[16];
  std::snprintf(name, sizeof name, "site%02d", printer % sites);
  return name;
}

std::string Till(int printer) {
  return "till" + std::to_string(printer);
}

std::string Prefix(int printer, int sites) {
  return "paragon/" + Site(printer, sites) + "/" + Till(printer) + "/";
}

// The status as paragond publishes it: the judgement, the reading of the printer, its time.
std::string StatusPayload(int printer, int32_t lastReceipt) {
  paragon::tools::PrinterState state;
  state.cashRegister[1] = 1;  // the last command accepted
  state.cashRegister[2] = 1;  // an operator logged in
  state.printer[1] = printer % 25 == 0;  // some out of paper
  auto& f = state.fiscal;
  f.bytes[0] = 1;  // fiscal mode
  f.bytes[6] = 1;  // an operator logged in
  f.rates = {"23.00", "8.00", "5.00", "0.00", "100.00", "101.00", "101.00"};
  f.totals = {"1523.40", "310.00", "12.50", "0.00", "0.00", "0.00", "0.00"};
  f.lastReceipt = lastReceipt;
  f.drawer = "842.10";
  f.serial = "BEN" + std::to_string(10000000 + printer);
  const paragon::tools::Health health = paragon::tools::Assess(state);
  Json out = paragon::tools::HealthObject(health);
  out["ok"] = true;
  out["printer"] = paragon::tools::StateObject(state);
  out["error"] = nullptr;
  std::time_t now = std::time(nullptr) - printer % 7200;
  char at[32];
  std::strftime(at, sizeof at, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  out["read_at"] = at;
  return out.dump();
}

// A scratch directory, removed with everything in it.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "fleet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("mkdtemp: " + std::string(std::strerror(errno)));
    path = pattern;
  }
  ~Scratch() { fs::remove_all(path); }
};

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("no free port");
  }
  close(s);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  const bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return up;
}

// A child in a process group of its own, with its output in files.
pid_t Start(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
  const pid_t pid = fork();
  if (pid < 0) Fail("fork: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    setpgid(0, 0);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

// mosquitto on a free port of 127.0.0.1, anonymous, without persistence; ended as a group.
class Broker {
 public:
  Broker(const fs::path& dir, const std::string& settings) : port_(FreePort()) {
    const fs::path config = dir / "mosquitto.conf";
    std::ofstream(config) << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\n"
                          << "persistence false\n"
                          << (getuid() == 0 ? "user root\n" : "") << settings;
    pid_ = Start({"mosquitto", "-c", config.string()}, dir / "broker.out", dir / "broker.log");
    const auto deadline = Clock::now() + kDeadline;
    while (!Listening(port_)) {
      if (Clock::now() > deadline) Fail("mosquitto did not listen; see its log");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Broker() {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_;
};

// A libmosquitto client with its network loop in a thread of its own; Publish counts what the
// broker has taken, WaitTaken waits for all of it.
class Client {
 public:
  using OnMessage = std::function<void(Client&, const mosquitto_message&)>;

  Client(const std::string& id, int port, OnMessage onMessage = nullptr)
      : onMessage_(std::move(onMessage)) {
    client_ = mosquitto_new(id.c_str(), true, this);
    mosquitto_max_inflight_messages_set(client_, 0);
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int code) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      c->connack_ = code;
      c->changed_.notify_all();
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      ++c->subscribed_;
      c->changed_.notify_all();
    });
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      ++c->taken_;
      c->changed_.notify_all();
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* c = static_cast<Client*>(self);
      if (c->onMessage_) c->onMessage_(*c, *m);
    });
    if (mosquitto_connect(client_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) Fail("connect");
    mosquitto_loop_start(client_);
    Wait("the connection", [&] { return connack_ == 0; });
  }
  ~Client() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }

  void Subscribe(const std::string& filter) {
    int before;
    {
      std::lock_guard lock(mutex_);
      before = subscribed_;
    }
    mosquitto_subscribe(client_, nullptr, filter.c_str(), kQos);
    Wait("the subscription", [&] { return subscribed_ > before; });
  }
  void Publish(const std::string& topic, const std::string& payload, bool retain) {
    {
      std::lock_guard lock(mutex_);
      ++published_;
    }
    if (mosquitto_publish(client_, nullptr, topic.c_str(), int(payload.size()), payload.data(),
                          kQos, retain) != MOSQ_ERR_SUCCESS) {
      Fail("cannot publish on " + topic);
    }
  }
  void WaitTaken() {
    Wait("the broker to take every message", [&] { return taken_ >= published_; });
  }

 private:
  template <class Condition>
  void Wait(const char* what, Condition done) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, Clock::now() + kDeadline, done)) {
      Fail(std::string("no answer: ") + what);
    }
  }

  mosquitto* client_;
  OnMessage onMessage_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int connack_ = -1, subscribed_ = 0;
  long published_ = 0, taken_ = 0;
};

// Every printer's retained online and status, as its agent leaves them on the broker.
void PublishFleet(int port, int printers, int sites) {
  Client publisher("bench-fleet", port);
  for (int p = 0; p < printers; ++p) {
    publisher.Publish(Prefix(p, sites) + "online", "true", true);
    publisher.Publish(Prefix(p, sites) + "status", StatusPayload(p, 1000 + p), true);
  }
  publisher.WaitTaken();
}

// One agent for every printer: each job answered on its results topic as paragond answers it.
class Agents {
 public:
  Agents(int port)
      : client_("bench-agents", port, [this](Client& c, const mosquitto_message& m) { Take(c, m); }) {
    client_.Subscribe("paragon/+/+/jobs");
  }

 private:
  void Take(Client& c, const mosquitto_message& m) {
    const std::string topic = m.topic;
    const std::string prefix = topic.substr(0, topic.size() - std::string("jobs").size());
    const Json request =
        Json::parse(std::string(static_cast<const char*>(m.payload), size_t(m.payloadlen)));
    const std::string clientId = request.at("client_id");
    const std::string results = paragon::mqtt::ResultTopic(prefix, clientId);
    if (auto known = jobs_.find(clientId); known != jobs_.end()) {
      c.Publish(results, known->second.dump(), false);  // the same job, as it stands
      return;
    }
    Json job = {{"id", long(jobs_.size() + 1)}, {"client_id", clientId},
                {"kind", request.at("kind")}, {"state", "queued"},
                {"message", nullptr},          {"attempts", 0},
                {"created", "2024-05-23T18:04:05Z"}, {"updated", "2024-05-23T18:04:05Z"},
                {"revision", 1},               {"request", request},
                {"result", nullptr},           {"amount", request.value("amount", Json())}};
    c.Publish(results, job.dump(), false);
    job["state"] = "printing";
    job["attempts"] = 1;
    job["revision"] = 2;
    c.Publish(results, job.dump(), false);
    job["state"] = "printed";
    job["revision"] = 3;
    job["result"] = {{"receipt_counter", 2000}};
    c.Publish(results, job.dump(), false);
    c.Publish(prefix + "status", StatusPayload(int(jobs_.size()), 2000), true);
    jobs_[clientId] = job;
  }

  Client client_;
  std::map<std::string, Json> jobs_;  // by client id; touched by the client's thread alone
};

struct Run {
  int status = -1;
  double seconds = 0, cpuSeconds = 0;
  long peakKib = 0;
  std::string out, err;
};

// What a launched child did: its exit status, its resources, its wall time.
struct Launched {
  int status = 0;
  rusage usage{};
  double seconds = 0;
};

// Starts the tool from a process forked at the beginning, while this one is small: the peak
// memory wait4 reports counts the pages of the process a child was forked from, and this one
// grows with the simulated agents' jobs.
class Launcher {
 public:
  Launcher() {
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0) Fail("pipe");
    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
      close(requests[1]);
      close(replies[0]);
      Serve(requests[0], replies[1]);
      _exit(0);
    }
    close(requests[0]);
    close(replies[1]);
    requests_ = requests[1];
    replies_ = replies[0];
  }
  ~Launcher() {
    close(requests_);
    close(replies_);
    waitpid(pid_, nullptr, 0);
  }

  Launched Run(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
    std::string request = out.string() + '\0' + err.string() + '\0';
    for (const std::string& a : argv) request += a + '\0';
    const uint32_t size = uint32_t(request.size());
    if (!WriteAll(requests_, &size, sizeof size) ||
        !WriteAll(requests_, request.data(), size)) {
      Fail("the launcher is gone");
    }
    Launched launched;
    if (!ReadAll(replies_, &launched, sizeof launched)) Fail("the launcher did not answer");
    return launched;
  }

 private:
  static bool ReadAll(int fd, void* data, size_t size) {
    for (size_t done = 0; done < size;) {
      const ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  static bool WriteAll(int fd, const void* data, size_t size) {
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  static void Serve(int requests, int replies) {
    uint32_t size;
    while (ReadAll(requests, &size, sizeof size)) {
      std::string request(size, '\0');
      if (!ReadAll(requests, request.data(), size)) return;
      std::vector<std::string> parts;
      for (size_t start = 0; start < request.size();) {
        const size_t end = request.find('\0', start);
        parts.push_back(request.substr(start, end - start));
        start = end + 1;
      }
      Launched launched;
      const auto begin = Clock::now();
      const pid_t pid = Start({parts.begin() + 2, parts.end()}, parts[0], parts[1]);
      if (wait4(pid, &launched.status, 0, &launched.usage) != pid) launched.status = -1;
      launched.seconds = Seconds(Clock::now() - begin);
      if (!WriteAll(replies, &launched, sizeof launched)) return;
    }
  }

  pid_t pid_;
  int requests_, replies_;
};

Launcher* launcher = nullptr;  // made first thing in main

Run RunTool(const fs::path& dir, std::vector<std::string> argv) {
  Run run;
  const Launched launched = launcher->Run(argv, dir / "tool.out", dir / "tool.err");
  if (launched.status == -1) Fail("wait4 failed");
  run.seconds = launched.seconds;
  const int status = launched.status;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKib = launched.usage.ru_maxrss;
  const auto cpu = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = cpu(launched.usage.ru_utime) + cpu(launched.usage.ru_stime);
  std::stringstream out, err;
  out << std::ifstream(dir / "tool.out").rdbuf();
  err << std::ifstream(dir / "tool.err").rdbuf();
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct Figures {
  std::vector<double> seconds, cpuSeconds;
  long peakKib = 0;
  void Add(const Run& r) {
    seconds.push_back(r.seconds);
    cpuSeconds.push_back(r.cpuSeconds);
    peakKib = std::max(peakKib, r.peakKib);
  }
  std::string Text() const {
    std::vector<double> s = seconds, cpu = cpuSeconds;
    std::sort(s.begin(), s.end());
    std::sort(cpu.begin(), cpu.end());
    char text[128];
    std::snprintf(text, sizeof text, "p50 %6.3f s  max %6.3f s  CPU p50 %6.3f s  peak RSS %6.1f MiB",
                  s[s.size() / 2], s.back(), cpu[cpu.size() / 2], peakKib / 1024.0);
    return text;
  }
};

size_t Lines(const std::string& text) {
  return size_t(std::count(text.begin(), text.end(), '\n'));
}

void Check(bool ok, const std::string& what, const Run& run) {
  if (!ok) Fail(what + " (exit " + std::to_string(run.status) + "): " + run.err.substr(0, 500));
}

class Bench {
 public:
  Bench(const std::string& tool, int printers, int sites, int runs, const std::string& settings)
      : tool_(tool), printers_(printers), sites_(sites), runs_(runs),
        broker_(scratch_.path, settings) {
    PublishFleet(broker_.port(), printers, sites);
  }

  std::vector<std::string> Fleet(std::vector<std::string> more) const {
    std::vector<std::string> argv = {tool_, "fleet", "--mqtt-host", "127.0.0.1", "--mqtt-port",
                                     std::to_string(broker_.port())};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }

  // The table (or JSON) RUNS times; how many printers the last one showed, and of those (in
  // JSON) how many with both their online and their status.
  Figures Table(bool json, size_t& shown, size_t* whole = nullptr) {
    Figures figures;
    for (int i = 0; i < runs_; ++i) {
      const Run run = RunTool(scratch_.path, Fleet(json ? std::vector<std::string>{"--json"}
                                                         : std::vector<std::string>{}));
      Check(run.status == 0, "fleet", run);
      if (json) {
        const Json printers = Json::parse(run.out);
        shown = printers.size();
        if (whole) {
          *whole = size_t(std::count_if(printers.begin(), printers.end(), [](const Json& p) {
            return !p["online"].is_null() && !p["read_at"].is_null();
          }));
        }
      } else {
        shown = Lines(run.out) - 1;
      }
      figures.Add(run);
    }
    return figures;
  }

  // The job to every printer RUNS times, each time under a new client id (fresh jobs), or
  // under the same one (the jobs the agents already have).
  Figures Send(const std::string& kind, const std::string& clientId, const std::string& file,
               bool fresh) {
    Figures figures;
    for (int i = 0; i < runs_; ++i) {
      std::vector<std::string> args = {"--json",      "send",
                                       "--kind",      kind,
                                       "--client-id", clientId + (fresh ? std::to_string(i) : ""),
                                       "--timeout",   "120"};
      if (!file.empty()) args.insert(args.end(), {"--file", file});
      const Run run = RunTool(scratch_.path, Fleet(args));
      Check(run.status == 0, "fleet send " + kind, run);
      const Json outcomes = Json::parse(run.out);
      const auto printed = std::count_if(outcomes.begin(), outcomes.end(),
                                         [](const Json& o) { return o["outcome"] == "printed"; });
      if (printed != printers_) Fail(std::to_string(printed) + " printed of " + kind);
      figures.Add(run);
    }
    return figures;
  }

  fs::path File(const std::string& name, const std::string& content) const {
    const fs::path path = scratch_.path / name;
    std::ofstream(path) << content;
    return path;
  }

  int printers() const { return printers_; }
  int port() const { return broker_.port(); }

 private:
  std::string tool_;
  int printers_, sites_, runs_;
  Scratch scratch_;
  Broker broker_;
};

void Measure(const std::string& tool, int printers, int sites, int runs) {
  // The agent's README gives the office's broker this: mosquitto's default of 1000 messages
  // queued for a client would drop results, and retained states past the thousandth.
  Bench bench(tool, printers, sites, runs, "max_queued_messages 100000\n");
  std::printf("\n%d printers at %d sites, each with its retained online and status (%zu bytes)\n",
              printers, sites, StatusPayload(0, 1000).size());
  size_t shown = 0;
  const Figures table = bench.Table(false, shown);
  if (shown != size_t(printers)) Fail("the table showed " + std::to_string(shown));
  std::printf("  fleet              %s  (%d runs)\n", table.Text().c_str(), runs);
  const Figures json = bench.Table(true, shown);
  if (shown != size_t(printers)) Fail("the JSON showed " + std::to_string(shown));
  std::printf("  fleet --json       %s  (%d runs)\n", json.Text().c_str(), runs);

  Agents agents(bench.port());
  std::printf("  send daily_report  %s\n",
              bench.Send("daily_report", "close-", "", true).Text().c_str());
  const fs::path cash = bench.File("cash.json", R"({"amount": "100.00"})");
  std::printf("  send cash_in       %s\n", bench.Send("cash_in", "float-", cash, true).Text().c_str());
  std::printf("  send cash_in again %s  (the same jobs, answered at once)\n",
              bench.Send("cash_in", "float-0", cash, false).Text().c_str());
}

// The table on a broker with mosquitto's default queue for a client: how many printers it shows.
void MeasureDefaultBroker(const std::string& tool, int printers, int sites) {
  Bench bench(tool, printers, sites, 1, "");
  size_t shown = 0, whole = 0;
  const Figures figures = bench.Table(true, shown, &whole);
  std::printf("\n%d printers, mosquitto's default max_queued_messages (1000)\n"
              "  fleet --json       %s  (%zu printers, %zu with both online and status)\n",
              printers, figures.Text().c_str(), shown, whole);
}

}  // namespace

int main(int argc, char** argv) {
  const int printers = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int sites = argc > 2 ? std::atoi(argv[2]) : 20;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  if (printers < 1 || sites < 1 || runs < 1) {
    std::fprintf(stderr, "usage: fleet_bench [PRINTERS] [SITES] [RUNS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Launcher tools;
  launcher = &tools;
  mosquitto_lib_init();
  // Another build of the tool (an older one, to compare), or a wrapper that runs it.
  const char* other = std::getenv("FLEET_BENCH_TOOL");
  const std::string tool = other ? other : PARAGON_CLI;
  try {
    std::printf("paragon fleet against one mosquitto on 127.0.0.1 (%s)\n", tool.c_str());
    Measure(tool, std::max(1, printers / 10), std::max(1, sites / 10), runs);
    Measure(tool, printers, sites, runs);
    MeasureDefaultBroker(tool, printers, sites);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fleet_bench: %s\n", e.what());
    mosquitto_lib_cleanup();
    return 1;
  }
  mosquitto_lib_cleanup();
  return 0;
}
