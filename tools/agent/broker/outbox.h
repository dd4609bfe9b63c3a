// What the broker link has yet to publish, let out in an order that never lets an older message
// on a topic reach the broker after a newer one.
//
// libmosquitto keeps a QoS 1 message it could not deliver (the broker away) and sends it again
// when it connects, ahead of anything published after the connection is made: a newer state
// published while an older one waits there would be overtaken by it. So each topic has at most
// one message with the client and not yet acknowledged; a newer one waits for that
// acknowledgement, and of those waiting only the newest is kept: a back office learns the last
// truth, not every step of the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paragon::agent {

class Outbox {
 public:
  struct Message {
    std::string topic, payload;
    bool retain = false;
    // Messages of one key go out one at a time, in order; by default the key is the topic.
    std::string key = {};
    int64_t job = 0;       // the job whose state it is; 0: none
    int64_t revision = 0;  // its place among the key's messages; 0: simply the latest put
  };

  // Keeps the message to go out once its key is free, in place of an older one waiting; false,
  // and not kept, when the key holds a later revision waiting, or the same or a later one out.
  // A key keeps nothing once free: what the broker has acknowledged is for the caller to know.
  bool Put(Message message);
  // The waiting messages whose key is free, in the order their keys first waited, at most
  // `most`; each is out until Acknowledged or Returned.
  std::vector<Message> TakeDue(size_t most);
  void Out(int mid, const Message& message);  // the client took it under that message id
  // The message the client had under `mid`, now acknowledged: its key is free again.
  std::optional<Message> Acknowledged(int mid);
  // A message the client refused to take: its key is free again, the message dropped.
  void Returned(const Message& message);

  bool Holds(const std::string& key) const { return keys_.count(key) != 0; }  // waiting or out
  size_t WaitingCount() const { return waitingCount_; }
  size_t OutCount() const { return out_.size(); }

 private:
  struct Key {
    std::optional<Message> waiting;
    std::optional<int64_t> outRevision;  // the revision of the message out, when one is
  };
  void Free(const std::string& key);
  std::map<std::string, Key> keys_;  // only keys with a message waiting or out
  std::deque<std::string> queue_;    // keys with a message waiting, in the order they first waited
  std::map<int, Message> out_;       // by message id, without their payloads
  size_t waitingCount_ = 0;
};

}  // namespace paragon::agent
