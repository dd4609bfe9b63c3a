// The link to an MQTT broker as the agent starts it (mqtt_link.h has how it works). Builds
// without libmosquitto (Windows, where Debian has none for the cross compiler) have no link:
// there starting one fails with the reason.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "errors/error.h"
#include "mqtt/broker_options.h"

namespace paragon::agent {

class Events;
class Journal;
class Metrics;
class Submissions;
class Worker;

// The broker (no host: no link), and the names in the agent's topics.
struct MqttOptions : mqtt::BrokerOptions {
  std::string site, printer;  // both checked as printer names are
  size_t maxBody = 64 * 1024;
  // Written once the jobs of an earlier release's broker session were taken (old_session.h).
  std::string oldSessionMark;
};

// Empty, or why the options cannot make a link (where no link is built, that it is not).
std::string MqttOptionsProblem(const MqttOptions& options);

class BrokerLink {
 public:
  virtual ~BrokerLink() = default;
  // Says offline, disconnects; the events must have been closed (the forwarding ends with them).
  virtual void Stop() = 0;
};

// The link, connecting in the background and again whenever the broker goes away (throws
// SetupError for options or a password file that cannot be used). `endNow` ends the program
// when a job from the broker cannot be kept, before its acknowledgement can leave.
std::unique_ptr<BrokerLink> StartMqttLink(MqttOptions options, Journal& journal,
                                          Submissions& submissions, Events& events,
                                          Worker& worker, Metrics& metrics,
                                          tools::EndProgram endNow);

}  // namespace paragon::agent
