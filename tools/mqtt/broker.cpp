/*
 * Checks a broker's options, applies them to a libmosquitto client, and words connection failures,
 * the broker's name and the result topic. ApplyBrokerOptions refuses unusable options first, then
 * sets the login, then TLS. UsesTls is the one test of whether TLS is on, shared by the check, the
 * setup, the failure text and the broker's name.
 */
#include "mqtt/broker.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace paragon::mqtt {

namespace {

// An empty file fails as an unreadable one does, since getline finds no line; a blank first line
// gives an empty password.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) throw BrokerError(path + ": cannot be read");
  // A file with Windows line ends would otherwise add a carriage return to the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Check(int code, const std::string& what) {
  if (code != MOSQ_ERR_SUCCESS) throw BrokerError(what + ": " + mosquitto_strerror(code));
}

// A key with a passphrase is refused rather than asked for on a terminal nobody watches.
int NoPassphrase(char*, int, int, void*) {
  return 0;
}

}  // namespace

std::string BrokerOptionsProblem(const BrokerOptions& o) {
  if (o.port < 1 || o.port > 65535) return "the broker's port is 1 to 65535";
  if (!o.user.empty() && o.passwordFile.empty()) return "a broker user needs its password file";
  if (o.certFile.empty() != o.keyFile.empty()) {
    return "a client certificate needs its key, and a key its certificate";
  }
  // Also keeps ApplyBrokerOptions from making a string of a null kSystemCaPath.
  if (UsesTls(o) && o.caFile.empty() && kSystemCaPath == nullptr) {
    return "TLS to the broker needs the broker's CA file here (--mqtt-cafile): the system's "
           "certificate store is not read on Windows";
  }
  return {};
}

bool UsesTls(const BrokerOptions& o) {
  // A key alone is not counted, as BrokerOptionsProblem refuses it without its certificate.
  return o.tls || !o.caFile.empty() || !o.certFile.empty();
}

void ApplyBrokerOptions(mosquitto* client, const BrokerOptions& o) {
  if (std::string why = BrokerOptionsProblem(o); !why.empty()) throw BrokerError(why);
  if (!o.user.empty()) {
    const std::string password = FirstLine(o.passwordFile);
    Check(mosquitto_username_pw_set(client, o.user.c_str(), password.c_str()),
          "the broker's user name");
  }
  if (!UsesTls(o)) return;
  // libmosquitto says only "Invalid function arguments provided" of a file it cannot read.
  for (const auto& [path, what] : {std::pair{o.caFile, "the CA file"},
                                   {o.certFile, "the client certificate"},
                                   {o.keyFile, "the client certificate's key"}}) {
    if (!path.empty() && !std::ifstream(path)) {
      throw BrokerError(std::string(what) + " " + path + ": " + std::strerror(errno));
    }
  }
  const auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  // Of the CA file and the CA directory one is set and the other null; libmosquitto needs at least
  // one.
  Check(mosquitto_tls_set(client, orNull(o.caFile), o.caFile.empty() ? kSystemCaPath : nullptr,
                          orNull(o.certFile), orNull(o.keyFile), NoPassphrase),
        "TLS with " + (o.caFile.empty() ? std::string(kSystemCaPath) : o.caFile) +
            (o.certFile.empty() ? "" : " and " + o.certFile));
}

std::string ConnectFailure(const BrokerOptions& o, int code) {
  const bool system = code == MOSQ_ERR_ERRNO;
  // Saved before the calls below can change it.
  const int error = errno;
  std::string why = system ? std::strerror(error) : mosquitto_strerror(code);
  if (!why.empty() && why.back() == '.') why.pop_back();  // libmosquitto's end in one
  // A broker that is not there (connection refused, no route) says nothing of certificates.
  if (UsesTls(o) && o.certFile.empty() && (!system || error == EPROTO)) {
    why += "; the broker may require a client certificate";
  }
  return why;
}

std::string BrokerName(const BrokerOptions& o) {
  return o.host + ":" + std::to_string(o.port) + (UsesTls(o) ? " (TLS)" : "");
}

std::string ResultTopic(const std::string& prefix, const std::string& clientId) {
  std::string topic = prefix + "results/";
  for (char c : clientId) {
    // The escape sign is escaped too, so that two ids cannot share a topic: a/b becomes a%2Fb, and
    // a%2Fb becomes a%252Fb.
    if (c == '%' || c == '/' || c == '+' || c == '#') {
      char escaped[4];
      // Room for the percent sign, two digits and the ending null.
      std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(uint8_t(c)));
      topic += escaped;
    } else {
      topic += c;
    }
  }
  return topic;
}

}  // namespace paragon::mqtt
