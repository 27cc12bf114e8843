#pragma once
// An answer that stays open (an event stream): the server writes the head, then whatever the
// producer pushes, as chunks, until either side goes away. It holds a connection, never a worker.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace brenvika::http {

// The connection as the producer sees it; push() may be called from any thread.
class StreamSink {
  public:
    virtual ~StreamSink() = default;
    // Queues text for the client; false once the connection is gone.
    virtual bool push(std::string text) = 0;
};

struct StreamReply {
    std::string content_type;
    std::chrono::milliseconds heartbeat{15000};
    std::string heartbeat_text;  // written whenever `heartbeat` passes
    // Called once the head is out; what it returns lives exactly as long as the connection.
    std::function<std::shared_ptr<void>(std::shared_ptr<StreamSink>)> open;
};

}  // namespace brenvika::http
