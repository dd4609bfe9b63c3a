/*
 * Finds or makes the agent's state directory, keeps the access token in it, and provides the
 * comparison of that token with what a request carries. StateDirectory comes first, as
 * LoadOrCreateToken needs the directory to exist; the first start writes a new token and later
 * starts read it back. For a request, BearerToken cuts the token out of the header and SameSecret
 * compares it. Setup problems are thrown as SetupError.
 */
#include "security.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace paragon::agent {

namespace {

constexpr size_t kTokenBytes = 32;

std::string Why(const std::string& what) {
  // Reads errno, so it has to be called before anything else can change it.
  return what + ": " + std::strerror(errno);
}

// Makes each level in turn: for /a/b first /a, then /a/b, where no further slash is found and the
// loop ends. The search starts at 1 to pass over the root's slash; a level that exists is fine.
void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw SetupError(Why(part));
    if (slash == std::string::npos) break;
  }
}

std::string NewToken() {
  unsigned char bytes[kTokenBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    // May give fewer bytes than asked for or be interrupted by a signal; the loop asks for the
    // rest.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) throw SetupError(Why("the system's random source"));
    if (n > 0) got += size_t(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7", so 32 bytes make 64 characters.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::string ReadToken(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw SetupError(Why(path));
  struct stat st {};
  // Room for the 64 digits and a line end of up to two characters.
  std::string token(kTokenBytes * 2 + 2, '\0');
  const bool stated = fstat(fd, &st) == 0;
  const ssize_t n = read(fd, token.data(), token.size());
  close(fd);
  if (!stated || n < 0) throw SetupError(Why(path));
  // Any permission for group or others refuses the file: 0640 leaves 040 under the mask, 0600
  // leaves 0.
  if ((st.st_mode & 077) != 0 || st.st_uid != getuid()) {
    throw SetupError(path + ": readable by others; remove it, a new token is made at the start");
  }
  token.resize(size_t(n));
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  if (token.size() < 32) throw SetupError(path + ": holds no token");
  return token;
}

}  // namespace

std::string StateDirectory(const std::string& given) {
  std::string dir = given;
  if (dir.empty()) {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
      dir = std::string(state) + "/paragond";
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
      dir = std::string(home) + "/.local/state/paragond";
    } else {
      throw SetupError("no state directory: give --state-dir, or set HOME");
    }
  }
  MakeDirectories(dir);
  return dir;
}

std::string LoadOrCreateToken(const std::string& dir) {
  const std::string path = dir + "/token";
  // O_EXCL lets the open succeed only if it creates the file, so an existing token is never
  // overwritten but read instead.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EEXIST) throw SetupError(Why(path));
    return ReadToken(path);
  }
  const std::string token = NewToken();
  const std::string line = token + "\n";
  const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
  const bool synced = fsync(fd) == 0;
  close(fd);
  if (!written || !synced) {
    // A half-written file left behind would be taken for the token at the next start.
    unlink(path.c_str());
    throw SetupError(Why(path));
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The length is no secret; the contents are compared to the end whatever they hold.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::string BearerToken(std::string_view header) {
  constexpr std::string_view kScheme = "Bearer ";
  if (header.size() <= kScheme.size() || header.substr(0, kScheme.size()) != kScheme) return {};
  return std::string(header.substr(kScheme.size()));
}

}  // namespace paragon::agent
