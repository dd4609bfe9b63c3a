// paragon-vprinter: the virtual printer on a pseudo-terminal.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "vprinter/device.h"
#include "vprinter/mazovia.h"
#include "vprinter/pty_server.h"
#include "vprinter/second_device.h"

namespace {

// The one thing the signal handler touches; PtyServer::Run tests it on each pass and returns once
// it is set.
std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

// A printf format: main fills the two %s in this order with the fault switches and the second
// device's console orders. A literal percent sign added here must be doubled.
const char kUsage[] =
    "usage: paragon-vprinter [options]\n"
    "Serves a virtual fiscal printer on a pseudo-terminal and prints the terminal's path.\n"
    "\n"
    "  --device printer|second  the device on the line: the fiscal printer (default), or the\n"
    "                         device of the second command family\n"
    "  --generation new|old   printer generation (default new; the printer only)\n"
    "  --link PATH            also make PATH a symbolic link to the terminal\n"
    "  --paper FILE|-         write the paper roll to FILE, or - for standard output\n"
    "  --pace                 send answers at the line speed\n"
    "  --baud N               line speed for --pace (default 9600)\n"
    "  --think-ms N           wait N ms before each answer (default 0)\n"
    "  --error-mode N         error mode at power-on, 0-3 (default 3)\n"
    "  --clock 'YYYY-MM-DD HH:MM:SS'  clock at power-on (default: local time)\n"
    "  --serial TEXT          the serial number, UTF-8, held in the printer's code page\n"
    "  --fault 'SWITCH ARGS'  switch a fault on at start (repeatable); switches:\n"
    "%s"
    "  --help                 this text\n"
    "\n"
    "While running, the same fault switches can be typed on standard input, one a line;\n"
    "the second family's device also takes:\n"
    "%s"
    "SIGINT or SIGTERM stops the printer.\n";

// What the command line asked for, gathered before a device exists. Faults therefore stay as text
// until MakeDevice can apply them.
struct Options {
  bool second = false;  // the second family's device instead of the printer
  vprinter::DeviceOptions device;
  std::string link, paper;
  std::string serial;  // UTF-8; empty: the default one
  std::vector<std::string> faults;
  bool help = false;
};

// Accepts a decimal number only when it takes up the whole text: "12x" fails because strtol stops
// at the 'x'. *out is left alone on failure, so callers can keep their default.
bool ParseInt(const std::string& s, int min, int max, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < min || v > max) return false;
  *out = int(v);
  return true;
}

// One option that takes a value; empty, or what is wrong with the value.
std::string TakeValue(const std::string& arg, const std::string& value, Options* o) {
  int n = 0;
  if (arg == "--device") {
    if (value != "printer" && value != "second") return "--device takes printer or second";
    o->second = value == "second";
  } else if (arg == "--generation") {
    if (value != "new" && value != "old") return "--generation takes new or old";
    o->device.generation = value == "old" ? vprinter::Generation::kOld : vprinter::Generation::kNew;
  } else if (arg == "--link") {
    o->link = value;
  } else if (arg == "--paper") {
    o->paper = value;
  } else if (arg == "--think-ms") {
    if (!ParseInt(value, 0, 60000, &n)) return "--think-ms takes 0 to 60000";
    o->device.thinkMs = uint32_t(n);
  } else if (arg == "--baud") {
    if (!ParseInt(value, 50, 1000000, &n)) return "--baud takes a speed in bit/s";
    o->device.baud = uint32_t(n);
  } else if (arg == "--error-mode") {
    if (!ParseInt(value, 0, 3, &n)) return "--error-mode takes 0, 1, 2 or 3";
    o->device.errorMode = n;
  } else if (arg == "--clock") {
    if (!vprinter::ParseDateTime(value, &o->device.clock)) {
      return "--clock takes 'YYYY-MM-DD HH:MM:SS'";
    }
  } else if (arg == "--serial") {
    // The limit counts UTF-8 bytes before conversion; a Polish letter takes two, so twenty of them
    // fill it.
    if (value.empty() || value.size() > 40) return "--serial takes 1 to 40 bytes";
    o->serial = value;
  } else {
    // Only --fault gets here, because ParseOptions lets no other name through. The switch is tried
    // on a throwaway Faults, so a mistake is reported before any device is made.
    vprinter::Faults probe;
    const std::string problem = vprinter::ApplyFault(probe, value);
    if (!problem.empty()) return problem;
    o->faults.push_back(value);
  }
  return {};
}

// Empty, or what is wrong; --help sets o->help and ends the parsing.
std::string ParseOptions(int argc, char** argv, Options* o) {
  // Set before the loop so that --clock can replace it.
  o->device.clock = vprinter::LocalNow();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o->help = true;
      // Options after --help are not looked at, so a mistake there is not reported; one before it
      // is.
      return {};
    }
    if (arg == "--pace") {
      o->device.pace = true;
      continue;
    }
    // Keep this list in step with the branches of TakeValue. A name missing here is refused as
    // unknown, and one added only here would have its value read as a fault switch.
    const bool takesValue = arg == "--device" || arg == "--generation" || arg == "--link" ||
                            arg == "--paper" || arg == "--baud" || arg == "--think-ms" ||
                            arg == "--error-mode" || arg == "--clock" || arg == "--fault" ||
                            arg == "--serial";
    if (!takesValue) return "unknown option " + arg;
    if (i + 1 >= argc) return arg + " needs a value";
    // The next word is taken as the value whatever it looks like: "--link --pace" names the link
    // "--pace" and switches no pacing on.
    if (std::string problem = TakeValue(arg, argv[++i], o); !problem.empty()) return problem;
  }
  return {};
}

// Builds the chosen device and applies the start-up faults. The second device takes only pacing
// and think time from the options; generation, error mode, clock and serial number reach the
// printer alone.
std::unique_ptr<vprinter::LineDevice> MakeDevice(const Options& options) {
  std::unique_ptr<vprinter::LineDevice> device;
  if (options.second) {
    device = std::make_unique<vprinter::SecondDevice>();
    device->SetPacing(options.device.pace, options.device.baud);
    device->SetThinkTime(options.device.thinkMs);
  } else {
    auto printer = std::make_unique<vprinter::Device>(options.device, 0);
    // Polish letters in it reach the line as Mazovia bytes, as every text the printer sends.
    if (!options.serial.empty()) printer->state().serial = vprinter::Utf8ToMazovia(options.serial);
    device = std::move(printer);
  }
  // The results can be ignored because TakeValue has already accepted each text. The switches are
  // applied in the order given, so a "clear" affects those before it.
  for (const std::string& f : options.faults) vprinter::ApplyFault(device->faults(), f);
  return device;
}

// The paper roll to standard output ("-") or appended to a file; false when it cannot be.
bool SendPaper(vprinter::LineDevice& device, const std::string& paper, std::ofstream& file) {
  if (paper == "-") {
    device.paper().SetSink([](std::string_view doc) { std::cout << doc << std::flush; });
  } else if (!paper.empty()) {
    file.open(paper, std::ios::app);
    if (!file) {
      std::fprintf(stderr, "paragon-vprinter: cannot write %s\n", paper.c_str());
      return false;
    }
    // The sink keeps a reference to the caller's stream, which must stay alive as long as the
    // device can finish a document. Flushing each time lets a reader of the file see a document as
    // soon as it is cut.
    device.paper().SetSink([&file](std::string_view doc) { file << doc << std::flush; });
  }
  return true;
}

// A symbolic link at `link` to the pseudo-terminal, replacing an older link; false when it
// cannot be made.
bool LinkTo(const std::string& link, const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a link whose terminal is gone is still found and replaced.
  // An ordinary file at that path is not removed, and symlink then fails.
  if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.c_str());
  if (symlink(path.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "paragon-vprinter: cannot link %s: %s\n", link.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// Serves the line on a pseudo-terminal, and the console on standard input, until a signal.
int Serve(vprinter::LineDevice& device, const std::string& link) {
  // The server comes first because the terminal's path, needed for the link and the output, exists
  // only once it is constructed.
  vprinter::PtyServer server(device);
  if (!link.empty() && !LinkTo(link, server.path())) return 1;
  // std::endl flushes, so a program reading this output through a pipe gets the path before
  // serving begins.
  std::cout << server.path() << std::endl;

  // Replies go to standard error, which keeps them out of the path and a paper roll sent to
  // standard output. Blank lines are passed over without a reply.
  server.SetConsole(STDIN_FILENO, [&device](const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    const std::string result = device.Console(line);
    std::fprintf(stderr, "%s\n", result.empty() ? ("done: " + line).c_str() : result.c_str());
  });
  // A signal sets g_stop and interrupts poll; Run accepts EINTR, sees the flag and returns, so the
  // link can be removed below.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Without this, writing to a standard output whose reader has gone would kill the process before
  // the link is removed.
  signal(SIGPIPE, SIG_IGN);

  server.Run(g_stop);
  if (!link.empty()) unlink(link.c_str());
  return 0;
}

}  // namespace

// Exits with 2 for bad options, 1 when the paper file, link or terminal fails, and 0 after --help
// or a stop by signal.
int main(int argc, char** argv) {
  Options options;
  const std::string problem = ParseOptions(argc, argv, &options);
  if (!problem.empty()) {
    std::fprintf(stderr, "paragon-vprinter: %s\n(see --help)\n", problem.c_str());
    return 2;
  }
  if (options.help) {
    // The temporary device lives until printf returns, so its text stays usable throughout the
    // call.
    std::printf(kUsage, vprinter::FaultHelp(), vprinter::SecondDevice().ConsoleHelp());
    return 0;
  }
  std::unique_ptr<vprinter::LineDevice> device = MakeDevice(options);
  std::ofstream paperFile;
  if (!SendPaper(*device, options.paper, paperFile)) return 1;
  // The PtyServer constructor and Run report failures by throwing; this turns them into a message
  // and an exit code.
  try {
    return Serve(*device, options.link);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paragon-vprinter: %s\n", e.what());
    return 1;
  }
}
