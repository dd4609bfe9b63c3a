// The broker's options on a command line, spelled and explained alike by paragond and
// `paragon fleet` (each adds --mqtt-host itself: one takes jobs from it, the other reads it).
#pragma once

#include <CLI/CLI.hpp>

#include "mqtt/broker_options.h"

namespace paragon::mqtt {

inline void AddBrokerOptions(CLI::App& app, BrokerOptions& o) {
  app.add_option("--mqtt-port", o.port, "the broker's port")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535));
  app.add_option("--mqtt-user", o.user, "the user name at the broker");
  app.add_option("--mqtt-password-file", o.passwordFile,
                 "a file whose first line is the password at the broker");
  app.add_option("--mqtt-cafile", o.caFile,
                 "TLS to the broker, its certificate checked against this CA file");
  app.add_flag("--mqtt-tls", o.tls,
               "TLS to the broker, its certificate checked against the system's CAs");
  app.add_option("--mqtt-certfile", o.certFile,
                 "TLS with this client certificate (needs --mqtt-keyfile)");
  app.add_option("--mqtt-keyfile", o.keyFile, "the client certificate's key");
}

}  // namespace paragon::mqtt
