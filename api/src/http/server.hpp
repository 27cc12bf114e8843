#pragma once
// The HTTP listener: cpp-httplib with one catch-all handler per method that hands every request
// to dispatch().

#include <httplib.h>

#include <cstddef>
#include <expected>
#include <string>

#include "http/cors.hpp"
#include "http/router.hpp"

namespace brenvika::http {

struct ServerLimits {
    std::size_t worker_threads = 64;  // each open keep-alive connection holds one
    std::size_t max_body_bytes = 16 * 1024 * 1024;
};

class Server {
  public:
    Server(const Router& router, CorsPolicy cors, ServerLimits limits);

    std::expected<void, std::string> bind(const std::string& address, int port);
    void run();  // blocks until stop()
    void stop();

  private:
    void handle(const httplib::Request& req, httplib::Response& res);

    const Router& router_;
    CorsPolicy cors_;
    httplib::Server server_;
};

}  // namespace brenvika::http
