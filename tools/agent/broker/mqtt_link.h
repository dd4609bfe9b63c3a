// The agent's link to an MQTT broker, for printers that a back office cannot reach directly: the
// agent connects out, takes its jobs from paragon/SITE/PRINTER/jobs and publishes, under the
// same prefix, each job's changes (results/CLIENT_ID), the printer's state (status, retained)
// and whether it is connected (online, retained, with the broker's last will saying false).
//
// Exactly once: the session is persistent (a fixed client id, clean session off) and the jobs
// topic is subscribed at QoS 1, so a job published while the agent is away arrives when it
// returns. libmosquitto, run on its own thread, queues the acknowledgement before it calls the
// message callback but writes it only once the callback has returned; the job is committed to
// the journal inside the callback, so a job is acknowledged only once it is in the journal, and
// a delivery repeated by the broker is the same job by its client id.
#pragma once

#include <mosquitto.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "agent/broker/mqtt_options.h"
#include "agent/jobs/submissions.h"
#include "agent/jobs/worker.h"
#include "agent/journal/events.h"
#include "mqtt/broker.h"

namespace paragon::agent {

class MqttLink : public BrokerLink {
 public:
  MqttLink(MqttOptions options, Submissions& submissions, Events& events, Worker& worker,
           tools::EndProgram endNow);
  ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // Connects in the background and again whenever the broker goes away (throws SetupError for
  // options or a password file that cannot be used).
  void Start();
  void Stop() override;

 private:
  static void OnConnect(mosquitto*, void* self, int code);
  static void OnDisconnect(mosquitto*, void* self, int code);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnLog(mosquitto*, void* self, int level, const char* text);
  void Take(const std::string& topic, const std::string& payload);
  struct Message {
    std::string topic, payload;
    bool retain = false;
  };
  void Publish(const std::string& topic, const std::string& payload, bool retain, int* mid = nullptr);
  // With mutex_ held: publishes, or keeps the message for the next connection.
  int PublishLocked(const Message& message);
  void PublishPending();
  void PublishEvent(const Event& event);
  void PublishState();
  void Forward();  // the events, as they come, to their topics

  MqttOptions options_;
  const std::string prefix_;  // paragon/SITE/PRINTER/
  Submissions& submissions_;
  Events& events_;
  Worker& worker_;
  tools::EndProgram endNow_;
  mosquitto* client_ = nullptr;
  std::thread forwarder_;
  std::mutex mutex_;
  std::condition_variable published_;
  std::set<int> unacknowledged_;  // the message ids of publications the broker has not taken
  // What could not be published while the broker was away, oldest first: sent at the next
  // connection, so that a job's changes meanwhile still reach its topic.
  std::deque<Message> pending_;
  static constexpr size_t kMostPending = 10000;
  // Said on standard error unless already said since the last connection: a broker refusing, or
  // a connection failing, is said once, not at every attempt.
  void SayOnce(const std::string& text);
  // The state of the connection attempt (touched on the client's thread alone).
  bool answered_ = false;  // the broker has answered it
  bool connected_ = false;
  std::set<std::string> said_;
};

}  // namespace paragon::agent
