/*
 * Refuses every broker link with one fixed reason, which the options check returns and the start
 * throws as SetupError.
 */
#include "agent/broker/mqtt_options.h"
#include "agent/setup/security.h"

namespace paragon::agent {

namespace {
constexpr const char* kNoLink = "this build has no link to an MQTT broker (the Windows one has none)";
}

std::string MqttOptionsProblem(const MqttOptions&) {
  // Never empty, whatever the options, so a caller that checks first stops before StartMqttLink
  // can throw.
  return kNoLink;
}

std::unique_ptr<BrokerLink> StartMqttLink(MqttOptions, Journal&, Submissions&, Events&,
                                          Worker&, Metrics&, tools::EndProgram) {
  throw SetupError(kNoLink);
}

}  // namespace paragon::agent
