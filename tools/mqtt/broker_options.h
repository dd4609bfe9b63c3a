// Where an MQTT broker is, who logs in and how the connection is secured: the options alone,
// for builds without libmosquitto too (broker.h applies them).
#pragma once

#include <string>

namespace paragon::mqtt {

struct BrokerOptions {
  std::string host;
  int port = 1883;
  std::string user;
  std::string passwordFile;  // its first line is the password
  bool tls = false;      // TLS even without a file below: the broker checked by the system's CAs
  std::string caFile;    // the broker's certificate checked against this CA instead
  std::string certFile;  // a client certificate, with its key (without a passphrase)
  std::string keyFile;
};

}  // namespace paragon::mqtt
