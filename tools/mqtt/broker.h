// Reaching an MQTT broker: where it is, who logs in and how the connection is secured, applied
// to a libmosquitto client the same way by the agent and by the command-line tool.
#pragma once

#include <mosquitto.h>

#include <string>

#include "errors/error.h"
#include "mqtt/broker_options.h"

namespace paragon::mqtt {

// Options the broker client cannot use: a file unreadable, a certificate refused.
class BrokerError : public tools::Error {
 public:
  using tools::Error::Error;
};

// Where the system keeps the certificate authorities it trusts. Windows keeps them in a store
// OpenSSL does not read: there the broker's CA is named by a file.
#ifdef _WIN32
inline constexpr const char* kSystemCaPath = nullptr;
#else
inline constexpr const char* kSystemCaPath = "/etc/ssl/certs";
#endif

// Empty, or why the options cannot log in.
std::string BrokerOptionsProblem(const BrokerOptions& options);

// Whether the connection is TLS: asked for, or implied by a CA file or a client certificate.
bool UsesTls(const BrokerOptions& options);

// Sets the user, password and TLS on a client not yet connected; throws BrokerError
// with the reason when they cannot be used (a file unreadable, a certificate refused).
void ApplyBrokerOptions(mosquitto* client, const BrokerOptions& options);

// Why a connection failed before the broker answered it: libmosquitto's `code` (the system's
// error for MOSQ_ERR_ERRNO, errno still as the call left it), and for TLS without a client
// certificate the likely cause, since a broker that requires one ends the handshake so.
std::string ConnectFailure(const BrokerOptions& options, int code);

// "host:port", and " (TLS)" when it is.
std::string BrokerName(const BrokerOptions& options);

// The topic a job's changes go to: its client id with '%', '/', '+' and '#' written as %XX,
// so that an id names one topic level and no wildcard.
std::string ResultTopic(const std::string& prefix, const std::string& clientId);

}  // namespace paragon::mqtt
