#include "http/server.hpp"

#include <sys/socket.h>

#include <chrono>

#include "http/dispatch.hpp"
#include "log.hpp"

namespace brenvika::http {

namespace {

void write_reply(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    if (reply.status != 204 && !reply.body.is_null()) {
        // Text that came from outside may hold broken UTF-8: replace it, never fail on it.
        res.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    }
}

}  // namespace

Server::Server(const Router& router, CorsPolicy cors, ServerLimits limits)
    : router_(router), cors_(std::move(cors)) {
    const std::size_t threads = limits.worker_threads;
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_payload_max_length(limits.max_body_bytes);
    server_.set_keep_alive_max_count(100);
    // Headers and body leave in separate writes: with Nagle on, every answer on a kept-alive
    // connection waited for the client's delayed ACK (about 40 ms).
    server_.set_tcp_nodelay(true);
    // The library's default adds SO_REUSEPORT, which would let a second copy share the port.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        handle(req, res);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    server_.Options(".*", handler);

    // Failures the library answers by itself (unreadable request, body too large) still get
    // the error envelope.
    server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            write_reply(render(errors::from_http_status(res.status)), res);
    });
    server_.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            try {
                if (ep)
                    std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                log::error("http", "{} {} failed: {}", req.method, req.path, e.what());
            } catch (...) {
                log::error("http", "{} {} failed", req.method, req.path);
            }
            write_reply(render(errors::internal()), res);
        });
}

std::expected<void, std::string> Server::bind(const std::string& address, int port) {
    if (!server_.bind_to_port(address, port)) {
        return std::unexpected("cannot listen on " + address + ":" + std::to_string(port));
    }
    return {};
}

void Server::run() {
    server_.listen_after_bind();
}

void Server::stop() {
    server_.stop();
}

void Server::handle(const httplib::Request& req, httplib::Response& res) {
    const auto started = std::chrono::steady_clock::now();
    Request request;
    request.method = req.method;
    request.path = req.path;
    for (const auto& [k, v] : req.params)
        request.query.emplace(k, v);
    for (const auto& [k, v] : req.headers)
        request.headers.emplace(k, v);
    request.body = req.body;
    request.remote_addr = req.remote_addr;

    const std::string_view target = req.target;
    const std::string_view raw_path = target.substr(0, target.find('?'));
    const Reply reply = dispatch(router_, cors_, request, raw_path);
    write_reply(reply, res);

    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    if (reply.status >= 500 && reply.status != 501) {
        log::warn("http", "{} {} -> {} ({:.1f} ms)", req.method, req.path, reply.status,
                  micros / 1000.0);
    } else {
        log::debug("http", "{} {} -> {} ({:.1f} ms)", req.method, req.path, reply.status,
                   micros / 1000.0);
    }
}

}  // namespace brenvika::http
