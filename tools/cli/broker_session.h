// One connection to an MQTT broker for the length of a command: its network loop runs in this
// thread, inside RunUntil, so messages are taken in the order the broker sent them and no
// callback runs while the command looks at what has come.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mqtt/broker.h"

namespace paragon::cli {

class BrokerSession {
 public:
  using Clock = std::chrono::steady_clock;
  using OnMessage = std::function<void(const std::string& topic, const std::string& payload)>;

  // Connects, with a clean session, and waits for the broker's answer until the deadline
  // (throws ToolError with the reason: unreachable, a failed handshake, the login refused).
  BrokerSession(const mqtt::BrokerOptions& options, OnMessage onMessage,
                Clock::time_point deadline);
  ~BrokerSession();
  BrokerSession(const BrokerSession&) = delete;
  BrokerSession& operator=(const BrokerSession&) = delete;

  // Subscribes at the QoS and waits for the broker to grant it.
  void Subscribe(const std::vector<std::string>& filters, int qos, Clock::time_point deadline);
  // Publishes at QoS 1 and waits for the broker to take it.
  void Publish(const std::string& topic, const std::string& payload, Clock::time_point deadline);
  // Publishes at QoS 1 without waiting for the broker to take it: many messages go out one after
  // another rather than a round trip each. At most kUntaken are on their way at once, so that
  // what waits in memory stays bounded however many are sent.
  void PublishWithoutWaiting(const std::string& topic, const std::string& payload,
                             Clock::time_point deadline);
  // Waits until the broker has taken every message published.
  void WaitTaken(Clock::time_point deadline);
  // Runs the network loop until done() or the deadline; whether done() came true.
  bool RunUntil(const std::function<bool()>& done, Clock::time_point deadline);
  // A topic only this connection uses: a message published there and received back comes after
  // every message the broker had queued for this connection before it.
  const std::string& EchoTopic() const { return echoTopic_; }

 private:
  static void OnConnect(mosquitto*, void* self, int code);
  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessageReceived(mosquitto*, void* self, const mosquitto_message* message);
  static void OnLog(mosquitto*, void* self, int level, const char* text);
  [[noreturn]] void Fail(const std::string& what) const;
  int StartPublishing(const std::string& topic, const std::string& payload);

  static constexpr size_t kUntaken = 100;

  // libmosquitto taken up for as long as the session, ended also when the constructor throws.
  struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
  };

  mqtt::BrokerOptions options_;
  OnMessage onMessage_;
  Library library_;
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> client_{nullptr, mosquitto_destroy};
  std::string echoTopic_;
  int connack_ = -1;       // the broker's answer to the connection, once it came
  std::set<int> waiting_;  // message ids of subscriptions and publications not yet answered
  std::string lastError_;  // what libmosquitto last logged as an error (a TLS failure's reason)
};

}  // namespace paragon::cli
