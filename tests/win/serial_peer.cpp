// The device end of a serial line for the programs under Wine: a pseudo-terminal whose slave end
// Wine opens as a COM port, built for the machine that runs Wine.
//
//   serial_peer LINK BAUD [REQUEST=ANSWER ...]
//
// LINK becomes a symbolic link to the slave end once the peer is ready. Whenever the bytes
// received end with a REQUEST, the peer sends its ANSWER (both hex, e.g. 05=64) and forgets what
// it received. It answers only while the line is set as the library must set it: BAUD, 8 data
// bits, no parity, one stop bit, output XON/XOFF only; otherwise it stays silent and says why on
// stderr. Without rules it is a silent device. It ends on SIGTERM, or after ten minutes so that
// it never outlives a broken test run.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLifetimeMs = 600'000;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  std::string hex;
  char two[4];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02X ", b);
    hex += two;
  }
  return hex;
}

bool SpeedOf(long baud, speed_t* speed) {
  static const std::pair<long, speed_t> kSpeeds[] = {
      {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
      {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& [b, s] : kSpeeds) {
    if (b == baud) {
      *speed = s;
      return true;
    }
  }
  return false;
}

// Empty when the line is set as expected, else what differs.
std::string SettingsFault(int slave, speed_t speed) {
  termios t{};
  if (tcgetattr(slave, &t) != 0) return "tcgetattr failed";
  std::string fault;
  if (cfgetospeed(&t) != speed || cfgetispeed(&t) != speed) fault += "speed ";
  if ((t.c_cflag & CSIZE) != CS8) fault += "data-bits ";
  if (t.c_cflag & PARENB) fault += "parity ";
  if (t.c_cflag & CSTOPB) fault += "stop-bits ";
  if (t.c_cflag & CRTSCTS) fault += "rts-cts ";
  if (!(t.c_iflag & IXON)) fault += "no-output-xon-xoff ";
  if (t.c_iflag & IXOFF) fault += "input-xon-xoff ";
  return fault;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LINK BAUD [REQUEST=ANSWER ...]\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1];
  speed_t speed;
  if (!SpeedOf(std::atol(argv[2]), &speed)) {
    std::fprintf(stderr, "serial_peer: unsupported speed %s\n", argv[2]);
    return 2;
  }
  std::vector<std::pair<std::string, std::string>> rules;
  for (int i = 3; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (!eq) return 2;
    rules.emplace_back(FromHex(std::string(argv[i], size_t(eq - argv[i]))), FromHex(eq + 1));
  }

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("serial_peer: pty");
    return 1;
  }
  const std::string slavePath = ptsname(master);
  // Holding the slave end open keeps the master readable while Wine closes and reopens the port.
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    std::perror("serial_peer: slave");
    return 1;
  }
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);

  const std::string temp = link + ".new";
  unlink(temp.c_str());
  if (symlink(slavePath.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
    std::perror("serial_peer: link");
    return 1;
  }

  std::string received;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - start.tv_sec) * 1000 > kLifetimeMs) return 0;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[256];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) continue;
    received.append(buffer, size_t(n));
    for (const auto& [request, answer] : rules) {
      if (received.size() < request.size() ||
          received.compare(received.size() - request.size(), request.size(), request) != 0) {
        continue;
      }
      if (const std::string fault = SettingsFault(slave, speed); !fault.empty()) {
        std::fprintf(stderr, "serial_peer %s: not answering %s, line differs: %s\n", link.c_str(),
                     ToHex(request).c_str(), fault.c_str());
      } else if (write(master, answer.data(), answer.size()) != ssize_t(answer.size())) {
        std::perror("serial_peer: write");
      }
      received.clear();
      break;
    }
  }
}
