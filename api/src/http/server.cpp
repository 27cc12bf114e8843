/*
 * Accepts TCP connections and runs each as a Session on its own strand, so connection state needs
 * no lock although several threads run the io_context. A session loops through read_head(),
 * on_head(), read_body() and on_body(), then posts the complete request to the worker pool, where
 * Impl::handle() calls dispatch(). The reply is posted back to the strand and either written
 * whole, after which the loop starts again, or kept open as a chunked stream until an error or the
 * queue limit ends it. Pending handlers hold a shared_ptr to the session, so it dies when the last
 * one lets go. bind() must succeed before run().
 */
#include "http/server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "http/dispatch.hpp"
#include "log.hpp"
#include "text.hpp"

namespace brenvika::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

using BeastRequest = bhttp::request<bhttp::string_body>;
using BeastResponse = bhttp::response<bhttp::string_body>;

std::string_view view(beast::string_view s) {
    return {s.data(), s.size()};
}

// Query values: "+" is a blank, then percent escapes; a malformed escape is kept as written.
std::string decode_query_part(std::string_view part) {
    std::string plus(part);
    for (char& c : plus) {
        if (c == '+')
            c = ' ';
    }
    auto decoded = text::percent_decode(plus);
    return decoded ? std::move(*decoded) : plus;
}

// raw_path and query are views into the target held by req, so req must stay alive and its target
// unchanged during the call. Only the body is moved out, which leaves those views valid for the
// caller afterwards. A path with a malformed escape is passed on undecoded.
Request to_request(BeastRequest& req, const std::string& remote_addr, std::string_view raw_path,
                   std::string_view query) {
    Request request;
    request.method = std::string(view(req.method_string()));
    auto path = text::percent_decode(raw_path);
    request.path = path ? std::move(*path) : std::string(raw_path);
    // Cuts one item off the front per round: "a=1&&b&c=2=3" yields a with "1", b with an empty
    // value and c with "2=3", since only the first "=" separates. Empty items are skipped, and a
    // missing "&" makes the rest of the text the last item.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        if (!item.empty()) {
            const auto eq = item.find('=');
            request.query.emplace(decode_query_part(item.substr(0, eq)),
                                  eq == std::string_view::npos
                                      ? std::string()
                                      : decode_query_part(item.substr(eq + 1)));
        }
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    // The first of repeated headers counts.
    for (const auto& field : req)
        request.headers.emplace(std::string(view(field.name_string())),
                                std::string(view(field.value())));
    request.body = std::move(req.body());
    request.remote_addr = remote_addr;
    return request;
}

BeastResponse to_response(const Reply& reply, unsigned version, bool keep_alive) {
    BeastResponse res;
    res.version(version);
    res.result(static_cast<unsigned>(reply.status));
    // insert() adds a field even if the name is already there, so a reply can carry several
    // headers of one name. The content type below uses set(), which replaces an earlier one.
    for (const auto& [name, value] : reply.headers)
        res.insert(name, value);
    if (reply.status != 204 && !reply.body.is_null()) {
        // Text that came from outside may hold broken UTF-8: replace it, never fail on it.
        res.body() = reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
        res.set(bhttp::field::content_type, "application/json; charset=utf-8");
    }
    // Both calls come after the body is filled in: prepare_payload() derives the length header
    // from it.
    res.keep_alive(keep_alive);
    res.prepare_payload();
    return res;
}

}  // namespace

// Holds what all connections share. The router is kept by reference and must outlive the server.
// Members are destroyed in reverse order, so the worker pool, whose tasks post to the I/O context,
// goes before io, and io goes before the connection counter.
struct Server::Impl {
    Impl(const Router& router, CorsPolicy cors, ServerLimits limits)
        : router(router),
          cors(std::move(cors)),
          limits(limits),
          io(static_cast<int>(limits.io_threads)),
          acceptor(io),
          accept_pause(io),
          workers(limits.worker_threads) {}

    void accept();
    Reply handle(BeastRequest& req, const std::string& remote_addr);

    const Router& router;
    CorsPolicy cors;
    ServerLimits limits;
    std::atomic<std::size_t> connections{0};  // outlives the connections, which count themselves
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer accept_pause;
    net::thread_pool workers;
};

namespace {

// One connection: reads a request (head, then body), hands it to a worker, writes the answer,
// and reads the next one while the client keeps the connection.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Server::Impl& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)) {
        // Counted here and given back in the destructor, so a slot stays taken until the last
        // pending handler or worker task has released the session, not merely until the socket
        // closes.
        ++server_.connections;
        beast::error_code ec;
        // Fails when the peer has already gone; the address then stays empty and the first read
        // reports the error.
        const auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec)
            remote_addr_ = peer.address().to_string();
    }
    ~Session() { --server_.connections; }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object. dispatch() moves the first step onto the connection's strand.
    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_head(); });
    }

  private:
    const ServerLimits& limits() const { return server_.limits; }

    void read_head() {
        // A parser serves a single message, so each request gets a new one. buffer_ is kept, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().max_head_bytes));
        parser_->body_limit(limits().max_body_bytes);
        // The whole head must arrive within the deadline, however it is dribbled in.
        stream_.expires_after(limits().head_deadline);
        bhttp::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
    }

    void on_head(beast::error_code ec) {
        // The client left, stayed silent too long or the operation was cancelled: nobody is
        // waiting for an answer, so the connection ends without one.
        if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset)
            return close();
        if (ec == bhttp::error::header_limit)
            return refuse(431);
        // A declared Content-Length above the body limit is already reported with the head, before
        // any of the body is read. on_body() catches the bodies whose size shows only while they
        // arrive.
        if (ec == bhttp::error::body_limit)
            return refuse(413);
        if (ec)
            return refuse(400);
        const auto& req = parser_->get();
        if (req.target().size() > limits().max_target_bytes)
            return refuse(414);
        // Fields are counted one by one, so repeated names count each time. The iterators are not
        // random access, hence std::distance.
        if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) >
            limits().max_header_count)
            return refuse(431);

        // Set once for the whole body, including the interim answer below when there is one;
        // read_body() does not extend it.
        stream_.expires_after(limits().body_deadline);
        // Such a client holds its body back until it is told to go on, so reading first would only
        // wait for the deadline. The checks above have run by then, so a refused request never
        // gets the go-ahead. continue_ is a member because the asynchronous write refers to it
        // until it completes.
        if (beast::iequals(req[bhttp::field::expect], "100-continue") && !parser_->is_done()) {
            continue_.emplace(bhttp::status::continue_, req.version());
            bhttp::async_write(stream_, *continue_,
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   if (ec)
                                       return self->close();
                                   self->read_body();
                               });
            return;
        }
        read_body();
    }

    void read_body() {
        bhttp::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return refuse(413);
        if (ec)
            return close();
        // Handling time does not count against the body deadline. No read is pending while the
        // worker runs, so a client that leaves meanwhile is noticed only when the answer is
        // written.
        stream_.expires_never();
        ++served_;
        auto req = std::make_shared<BeastRequest>(parser_->release());
        // served_ already includes this request: with a limit of 100, requests 1 to 99 may keep
        // the connection and the 100th is answered with a close.
        const bool keep_alive = req->keep_alive() && served_ < limits().max_requests_per_connection;
        // Only a complete request takes a worker.
        net::post(server_.workers, [self = shared_from_this(), req, keep_alive] {
            // Runs on a worker thread, which must not touch the socket or the stream state;
            // results go back through the stream's executor. The JSON is serialised here too,
            // which keeps that work off the I/O threads.
            Reply reply = self->server_.handle(*req, self->remote_addr_);
            if (reply.stream) {
                net::post(self->stream_.get_executor(),
                          [self, reply = std::move(reply), version = req->version()]() mutable {
                              self->start_stream(std::move(reply), version);
                          });
                return;
            }
            auto res =
                std::make_shared<BeastResponse>(to_response(reply, req->version(), keep_alive));
            net::post(self->stream_.get_executor(),
                      [self, res] { self->write(std::move(*res), Then::next_request); });
        });
    }

    // An open answer: the head, then chunks from the producer and a heartbeat, until the client
    // goes or falls too far behind. The producer's handle is dropped with the connection.
    class Sink : public StreamSink {
      public:
        // Held weakly because the session owns the producer's handle and the producer may own the
        // sink: a strong pointer would form a cycle and the connection would never be freed.
        explicit Sink(std::weak_ptr<Session> session) : session_(std::move(session)) {}
        // True means handed to the connection, not delivered: enqueue() still drops the text if
        // the stream has ended while a pending handler keeps the session alive.
        bool push(std::string text) override {
            auto s = session_.lock();
            if (!s)
                return false;
            net::post(s->stream_.get_executor(),
                      [s, text = std::move(text)]() mutable { s->enqueue(std::move(text)); });
            return true;
        }

      private:
        std::weak_ptr<Session> session_;
    };

    // Runs on the strand. The head and its serializer are members because the asynchronous write
    // uses them after this method returns. An open answer has no known length, so it is sent
    // chunked, and its connection is not reused afterwards.
    void start_stream(Reply reply, unsigned version) {
        stream_reply_ = std::move(reply.stream);
        stream_head_.version(version);
        stream_head_.result(static_cast<unsigned>(reply.status));
        for (const auto& [name, value] : reply.headers)
            stream_head_.insert(name, value);
        stream_head_.set(bhttp::field::content_type, stream_reply_->content_type);
        stream_head_.set(bhttp::field::cache_control, "no-cache");
        stream_head_.keep_alive(false);
        stream_head_.chunked(true);
        head_serializer_.emplace(stream_head_);
        stream_.expires_after(limits().write_deadline);
        bhttp::async_write_header(stream_, *head_serializer_,
                                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                      if (ec)
                                          return self->end_stream();
                                      self->stream_.expires_never();
                                      // Text pushed from within open() is posted to the strand and
                                      // therefore queued only after this handler has returned.
                                      self->producer_ = self->stream_reply_->open(
                                          std::make_shared<Sink>(std::weak_ptr<Session>(self)));
                                      self->watch_for_close();
                                      self->beat();
                                  });
    }

    // The client sends nothing more; a read ends only when it goes.
    void watch_for_close() {
        if (!scratch_)
            scratch_ = std::make_unique<char[]>(kScratchBytes);
        // Reads from the socket itself rather than through stream_, so the write deadlines set and
        // lifted by write_chunk() do not time this read. Whatever arrives is discarded.
        stream_.socket().async_read_some(
            net::buffer(scratch_.get(), kScratchBytes),
            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->end_stream();
                self->watch_for_close();
            });
    }

    // Rearms itself after each beat. The wait ends with an error when end_stream() cancels the
    // timer; the flag covers a wait that had already expired by then.
    void beat() {
        heartbeat_.expires_after(stream_reply_->heartbeat);
        heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->stream_ended_)
                return;
            self->enqueue(self->stream_reply_->heartbeat_text);
            self->beat();
        });
    }

    // Must run on the strand, as beat() and Sink::push() arrange. Empty text is dropped because a
    // chunk of size zero marks the end of a chunked body.
    void enqueue(std::string text) {
        if (stream_ended_ || text.empty())
            return;
        // The size line is in hexadecimal and counts the text alone: 26 bytes become "1a", a line
        // break, the text and a line break, 32 bytes in all. queued_bytes_ counts these framed
        // bytes, including the chunk being written.
        auto chunk = fmt::format("{:x}\r\n", text.size()) + text + "\r\n";
        queued_bytes_ += chunk.size();
        // A client that stops reading is let go rather than buffered for without end; it
        // reconnects and refetches.
        if (queued_bytes_ > kMaxQueuedBytes)
            return end_stream();
        outbox_.push_back(std::move(chunk));
        if (!writing_)
            write_chunk();
    }

    // Only one write may be under way on a socket, so writing_ keeps enqueue() from starting a
    // second; the completion handler takes the next chunk itself, which preserves the order. The
    // chunk stays at the front of outbox_ while it is sent because the write refers to its memory.
    void write_chunk() {
        writing_ = true;
        stream_.expires_after(limits().write_deadline);
        net::async_write(stream_, net::buffer(outbox_.front()),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->writing_ = false;
                             // The flag is tested before the queue is touched, since end_stream()
                             // empties it.
                             if (ec || self->stream_ended_)
                                 return self->end_stream();
                             self->queued_bytes_ -= self->outbox_.front().size();
                             self->outbox_.pop_front();
                             if (!self->outbox_.empty())
                                 return self->write_chunk();
                             self->stream_.expires_never();
                         });
    }

    // Reached from the read, the write and the queue limit alike; the flag lets the first caller
    // do the work and turns later ones away. Dropping producer_ releases what open() returned.
    void end_stream() {
        if (stream_ended_)
            return;
        stream_ended_ = true;
        heartbeat_.cancel();
        producer_.reset();
        outbox_.clear();
        close();
    }

    enum class Then { next_request, close, linger };

    // Answers a request that could not be read and takes no more from the connection. What the
    // client is still sending is read and dropped for a while, so that it gets to read the answer
    // (closing with unread bytes would reset the connection under it).
    void refuse(int status) {
        // The version is fixed at 11, that is HTTP/1.1, because the request may have failed before
        // its own version was known.
        write(to_response(render(errors::from_http_status(status)), 11, false), Then::linger);
    }

    void write(BeastResponse res, Then then) {
        // Kept in a member until the write completes. A response that does not keep the connection
        // turns next_request into close; linger is left as it is.
        response_ = std::move(res);
        if (then == Then::next_request && !response_.keep_alive())
            then = Then::close;
        stream_.expires_after(limits().write_deadline);
        bhttp::async_write(stream_, response_,
                           [self = shared_from_this(), then](beast::error_code ec, std::size_t) {
                               if (ec || then == Then::close)
                                   return self->close();
                               if (then == Then::linger)
                                   return self->linger();
                               self->read_head();
                           });
    }

    void linger() {
        beast::error_code ignored;
        // Closing only the sending side tells the client that the answer is complete while its
        // remaining bytes can still be read. The deadline below is set once and bounds the whole
        // drain, not each read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        scratch_ = std::make_unique<char[]>(kScratchBytes);
        stream_.expires_after(limits().head_deadline);
        drain();
    }

    void drain() {
        stream_.async_read_some(
            net::buffer(scratch_.get(), kScratchBytes),
            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                self->dropped_ += n;
                // Two bounds end the drain, time and volume. With the default limits it stops once
                // more than 16 MiB plus 64 KiB have been dropped.
                if (ec || self->dropped_ > self->limits().max_body_bytes + kScratchBytes)
                    return self->close();
                self->drain();
            });
    }

    // Closing the stream makes operations still pending complete with an error, and their handlers
    // then release the session. Errors from the shutdown are ignored, as the peer may be gone
    // already.
    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    Server::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::optional<bhttp::response<bhttp::empty_body>> continue_;
    BeastResponse response_;
    std::string remote_addr_;
    std::size_t served_ = 0;
    static constexpr std::size_t kScratchBytes = 64 * 1024;
    // Also used by watch_for_close(); a session either streams or lingers, so the two do not share
    // it at once.
    std::unique_ptr<char[]> scratch_;  // only while lingering
    std::size_t dropped_ = 0;

    static constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;
    std::shared_ptr<const StreamReply> stream_reply_;
    bhttp::response<bhttp::empty_body> stream_head_;
    std::optional<bhttp::response_serializer<bhttp::empty_body>> head_serializer_;
    std::shared_ptr<void> producer_;
    // Built from the stream's executor, so its handlers run on the connection's strand; it must
    // therefore be declared after stream_.
    net::steady_timer heartbeat_{stream_.get_executor()};
    std::deque<std::string> outbox_;
    std::size_t queued_bytes_ = 0;
    bool writing_ = false;
    bool stream_ended_ = false;
};

}  // namespace

void Server::Impl::accept() {
    // The new socket gets its own strand, which serialises its handlers. One accept is pending at
    // a time, and each path except shutdown starts the next, directly or through the pause timer;
    // a path that forgot to would end listening for good.
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors, most likely: retrying at once would only spin.
            log::warn("http", "cannot accept a connection: {}", ec.message());
            accept_pause.expires_after(std::chrono::milliseconds(100));
            accept_pause.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        // Beyond the limit a connection is closed at once rather than left waiting.
        if (connections.load() >= limits.max_connections) {
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            std::make_shared<Session>(*this, std::move(socket))->start();
        }
        accept();
    });
}

// Runs on a worker thread. An exception derived from std::exception becomes an internal-error
// reply here instead of leaving the pool's task.
Reply Server::Impl::handle(BeastRequest& req, const std::string& remote_addr) {
    const auto started = std::chrono::steady_clock::now();
    const std::string_view target = view(req.target());
    const auto question = target.find('?');
    const std::string_view raw_path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    Request request = to_request(req, remote_addr, raw_path, query);
    Reply reply;
    try {
        reply = dispatch(router, cors, request, raw_path);
    } catch (const std::exception& e) {
        log::error("http", "{} {} failed: {}", request.method, request.path, e.what());
        reply = render(errors::internal());
    }

    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
    // 501 is how an operation without a handler answers, so it is logged at debug level and not as
    // a server failure. Durations are taken in microseconds to keep a decimal: 1234 prints as 1.2
    // ms.
    if (reply.status >= 500 && reply.status != 501) {
        log::warn("http", "{} {} -> {} ({:.1f} ms)", request.method, request.path, reply.status,
                  micros / 1000.0);
    } else {
        log::debug("http", "{} {} -> {} ({:.1f} ms)", request.method, request.path, reply.status,
                   micros / 1000.0);
    }
    return reply;
}

Server::Server(const Router& router, CorsPolicy cors, ServerLimits limits)
    : impl_(std::make_unique<Impl>(router, std::move(cors), limits)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Server::~Server() = default;

// Each step runs only if those before it succeeded, so ec holds the first failure and the message
// names that one. After success the system already queues connections, though none is accepted
// until run().
std::expected<void, std::string> Server::bind(const std::string& address, int port) {
    beast::error_code ec;
    const auto ip = net::ip::make_address(address, ec);
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    auto& acceptor = impl_->acceptor;
    if (!ec)
        acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: a second copy must not share the port.
    if (!ec)
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    // The system's backlog: a burst of connections waits instead of being reset.
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        return std::unexpected("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                               ec.message());
    }
    return {};
}

void Server::run() {
    impl_->accept();
    std::vector<std::thread> more;
    // Starts at 1 because the calling thread is an I/O thread too: with io_threads at 2, one more
    // is created.
    for (std::size_t i = 1; i < impl_->limits.io_threads; ++i)
        more.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& t : more)
        t.join();
    // Requests being handled finish before the connections they answer go away.
    impl_->workers.join();
}

// Returns at once and may be called from another thread than run(), which does the waiting.
// Handlers not yet run are abandoned, so answers from workers finishing afterwards are not sent.
void Server::stop() {
    impl_->io.stop();
}

}  // namespace brenvika::http
