#pragma once
// The HTTP listener, on Boost.Beast: request heads and bodies are read asynchronously on a few
// I/O threads, each within a deadline and a size limit, and only a complete request takes one of
// the worker threads, where it goes through dispatch(). A slow or hostile client therefore holds
// a connection slot, never a worker.

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "http/cors.hpp"
#include "http/router.hpp"

namespace brenvika::http {

struct ServerLimits {
    std::size_t worker_threads = 64;  // requests being handled at once
    std::size_t max_body_bytes = 16 * 1024 * 1024;
    std::size_t max_head_bytes = 16 * 1024;  // request line and every header together
    std::size_t max_target_bytes = 8 * 1024;
    std::size_t max_header_count = 100;
    std::chrono::milliseconds head_deadline{10000};  // from the first byte expected to the last
    std::chrono::milliseconds body_deadline{60000};
    std::chrono::milliseconds write_deadline{30000};
    std::size_t max_connections = 512;  // well under the usual 1024 descriptors
    std::size_t max_requests_per_connection = 100;
    std::size_t io_threads = 2;
};

class Server {
  public:
    Server(const Router& router, CorsPolicy cors, ServerLimits limits);
    ~Server();

    std::expected<void, std::string> bind(const std::string& address, int port);
    void run();  // blocks until stop()
    void stop();

    struct Impl;  // the listener's insides, shared with its connections

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace brenvika::http
