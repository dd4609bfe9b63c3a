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
//
// Every state reaches the office, the last one last: each job's messages carry its revision and
// leave through the outbox (outbox.h), one at a time per job; the journal keeps which revision
// the broker acknowledged, and a later run tells what an earlier one could not (the broker away
// when it stopped).
#pragma once

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "agent/broker/mqtt_options.h"
#include "agent/broker/outbox.h"
#include "agent/jobs/submissions.h"
#include "agent/jobs/worker.h"
#include "agent/journal/events.h"
#include "agent/journal/journal.h"
#include "agent/metrics/metrics.h"
#include "mqtt/broker.h"

namespace paragon::agent {

class MqttLink : public BrokerLink {
 public:
  MqttLink(MqttOptions options, Journal& journal, Submissions& submissions, Events& events,
           Worker& worker, Metrics& metrics, tools::EndProgram endNow);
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
  // Through the submission path; an answer without a body when the job cannot be kept (the
  // program then ends).
  Answer Submit(const std::string& payload);
  // The answer to a job not added, on the result topic of the client id it carries.
  void Reply(const std::string& clientId, const Answer& answer);
  // Each under mutex_: into the outbox, then out to the client as far as the order allows.
  void Put(Outbox::Message message);
  void PutJob(const std::string& jobJson, bool evenIfTold);
  void Pump();
  void PublishEvent(const Event& event);
  void PublishState();
  void PutStatus();  // the printer's state with the agent's figures (metrics.h)
  // The jobs the journal says the office has not been told, a page at a time while the outbox
  // has room: whether some may remain.
  bool PutUntold();
  void Forward();  // the untold jobs, then the events as they come, to their topics
  // The first connection, tried until it is made: libmosquitto's own reconnecting covers only a
  // connection once made, and its thread waits forever after a first attempt that failed.
  // Then it watches the connection, to say when the broker has been away for long.
  void ConnectAndWatch();
  bool WaitForStop(std::chrono::steady_clock::duration time);

  MqttOptions options_;
  const std::string prefix_;  // paragon/SITE/PRINTER/
  const std::string clientId_;
  Journal& journal_;
  Submissions& submissions_;
  Events& events_;
  Worker& worker_;
  Metrics& metrics_;
  tools::EndProgram endNow_;
  mosquitto* client_ = nullptr;
  std::thread forwarder_;
  std::thread connector_;
  bool stopping_ = false;  // under mutex_
  std::condition_variable stop_;
  std::mutex mutex_;
  std::condition_variable published_;
  Outbox outbox_;  // under mutex_
  int64_t untoldAfter_ = 0;
  bool jobsChanged_ = false;  // since the status last put
  std::chrono::steady_clock::time_point statusPut_{};
  static constexpr size_t kMostOut = 100;  // handed to the client and not yet acknowledged
  static constexpr size_t kUntoldPage = 256;
  // Said on standard error unless already said since the last connection: a broker refusing, or
  // a connection failing, is said once, not at every attempt.
  void SayOnce(const std::string& text);
  // The state of the connection attempt (touched on the client's thread alone).
  bool answered_ = false;  // the broker has answered it
  std::atomic<bool> connected_ = false;
  std::set<std::string> said_;
  std::chrono::steady_clock::time_point connectedAt_;
  int quickLosses_ = 0;  // connections in a row lost moments after they were made
  static constexpr auto kQuickLoss = std::chrono::seconds(10);
  static constexpr int kQuickLossesToSay = 3;
  void NoteQuickLoss();
};

}  // namespace paragon::agent
