/*
 * Prepares the state directory and the access token kept in it, and checks the token that a
 * request carries. StateDirectory comes first, since LoadOrCreateToken puts its file in the
 * directory it is given. BearerToken then takes the secret out of a header and SameSecret compares
 * it with the stored one. Failures of the file system are passed on as SetupError.
 */
#include "agent/setup/security.h"

#include "system/system.h"

namespace paragon::agent {

namespace {

constexpr size_t kTokenBytes = 32;

std::string NewToken() {
  unsigned char bytes[kTokenBytes];
  tools::sys::RandomBytes(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // The high half goes first: the byte 0xA7 becomes "a7", and 32 bytes become 64 characters.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::string ReadToken(const std::string& path) {
  std::string token;
  try {
    // Room for the 64 digits and a line end of one or two characters.
    token = tools::sys::ReadPrivateFile(path, kTokenBytes * 2 + 2);
  } catch (const tools::sys::NotPrivate& e) {
    throw SetupError(std::string(e.what()) + "; remove it, a new token is made at the start");
  }
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  if (token.size() < 32) throw SetupError(path + ": holds no token");
  return token;
}

}  // namespace

std::string StateDirectory(const std::string& given) {
  std::string dir = given;
  if (dir.empty()) {
    const std::string root = tools::sys::StateDirectoryRoot();
    if (root.empty()) throw SetupError("no state directory: give --state-dir, or set HOME");
    dir = root + "/paragond";
  }
  try {
    tools::sys::MakePrivateDirectories(dir);
  } catch (const tools::sys::SystemError& e) {
    throw SetupError(e.what());
  }
  return dir;
}

std::string LoadOrCreateToken(const std::string& dir) {
  const std::string path = dir + "/token";
  const std::string token = NewToken();
  try {
    // The fresh token counts only if this call made the file; otherwise it is dropped and the one
    // in the file is returned.
    const bool made = tools::sys::CreatePrivateFile(path, token + "\n");
    // Root asking for the token of a service's state directory: the token is the service's, to
    // read at its start (also one that root made here before).
    tools::sys::GiveToOwnerOf(dir, path);
    if (!made) return ReadToken(path);
  } catch (const tools::sys::SystemError& e) {
    throw SetupError(e.what());
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The length is no secret; the contents are compared to the end whatever they hold.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  // The shorter length keeps both reads in range; unequal lengths have already set `differ`.
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::string BearerToken(std::string_view header) {
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme must match to the letter, and "Bearer " with nothing after it gives an empty
  // result.
  if (header.size() <= kScheme.size() || header.substr(0, kScheme.size()) != kScheme) return {};
  return std::string(header.substr(kScheme.size()));
}

}  // namespace paragon::agent
