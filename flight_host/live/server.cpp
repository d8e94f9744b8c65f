#include "flight_host/live/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "flight_host/live/origin_check.h"

namespace flight_host::live {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// A message this long closes the connection at once; shorter ones over
// kMaxMessageBytes are refused with an error.
constexpr std::size_t kHardMessageLimit = 64 * 1024;
// A page that leaves this much unread is not reading: it is closed.
constexpr std::size_t kMaxQueuedMessages = 4096;
constexpr std::size_t kMaxQueuedBytes = 32 << 20;
// Events kept for pages that connect later (well within what a page may
// have queued), and inputs the simulation has not taken yet; beyond these
// the oldest events and the newest inputs go.
constexpr std::size_t kMaxHistory = 1000;
constexpr std::size_t kMaxHistoryBytes = 4 << 20;
constexpr std::size_t kMaxInbox = 10000;
constexpr const char* kServerName = "flight-host live";

using Message = std::shared_ptr<const std::string>;

class WebSocketSession;

// What the simulation thread and the network thread share, behind one
// mutex. The sessions themselves are touched only on the network thread.
struct Hub : std::enable_shared_from_this<Hub> {
  explicit Hub(net::io_context::executor_type executor, ServerOptions options)
      : executor(executor), options(std::move(options)) {}

  // ---- network thread ----
  // Registers a session and queues what it must see first.
  void Join(const std::shared_ptr<WebSocketSession>& session);
  void Leave(std::uint64_t id);
  void TakeOver(std::uint64_t id);
  // The input from session `id`: kept if it is the pilot's, else refused.
  std::optional<std::string> TakeInput(std::uint64_t id, PilotInput input);
  Message LatestState() {
    std::lock_guard<std::mutex> lock(mutex);
    return latest_state;
  }
  std::vector<std::shared_ptr<WebSocketSession>> Live();
  void TellRoles();

  // ---- simulation thread ----
  void Broadcast(Message message, std::uint64_t sequence);

  net::io_context::executor_type executor;
  const ServerOptions options;

  mutable std::mutex mutex;
  std::map<std::uint64_t, std::weak_ptr<WebSocketSession>> sessions;
  std::uint64_t next_id = 1;
  std::uint64_t pilot = 0;  // 0: none
  std::vector<PilotInput> inbox;
  // The flight message and the events since, numbered so that a page that
  // connects while an event is on its way gets it once.
  Message flight;
  std::deque<std::pair<std::uint64_t, Message>> history;
  std::size_t history_bytes = 0;
  std::uint64_t sequence = 0;
  Message latest_state;
  bool state_flush_posted = false;
};

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(tcp::socket&& socket, std::shared_ptr<Hub> hub)
      : ws_(std::move(socket)),
        hub_(std::move(hub)),
        tokens_(hub_->options.max_message_burst),
        refilled_(std::chrono::steady_clock::now()) {}

  void Run(http::request<http::string_body> request) {
    // A watcher may say nothing for hours: pings keep it, and a page whose
    // machine has gone is dropped after the idle timeout.
    auto timeout =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.set_option(
        websocket::stream_base::decorator([](websocket::response_type& res) {
          res.set(http::field::server, kServerName);
        }));
    ws_.read_message_max(kHardMessageLimit);
    ws_.async_accept(request,
                     beast::bind_front_handler(&WebSocketSession::OnAccept,
                                               shared_from_this()));
  }

  std::uint64_t id = 0;
  std::uint64_t seen_up_to = 0;  // the last event numbered this page has
  std::string told_role;         // the last role message it was sent

  // Queues an event or a reply; never dropped while the page reads.
  void Queue(Message message) {
    if (closed_) return;
    queued_bytes_ += message->size();
    events_.push_back(std::move(message));
    if (events_.size() > kMaxQueuedMessages ||
        queued_bytes_ > kMaxQueuedBytes) {
      Close();
      return;
    }
    Write();
  }

  // A newer state is there for this page.
  void StateReady() {
    state_pending_ = true;
    Write();
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void OnAccept(beast::error_code ec) {
    if (ec) return;
    hub_->Join(shared_from_this());
    Read();
  }

  void Read() {
    ws_.async_read(buffer_, beast::bind_front_handler(&WebSocketSession::OnRead,
                                                      shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec) {
      closed_ = true;
      hub_->Leave(id);
      return;
    }
    const bool text = ws_.got_text();
    std::string message = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (Admit()) Handle(text, message);
    Read();
  }

  // The rate limit: a bucket of messages refilled at the allowed rate.
  bool Admit() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed_s =
        std::chrono::duration<double>(now - refilled_).count();
    refilled_ = now;
    tokens_ =
        std::min(hub_->options.max_message_burst,
                 tokens_ + elapsed_s * hub_->options.max_messages_per_second);
    if (tokens_ < 1.0) {
      if (!rate_refused_) {
        Reply("too many messages: more than " +
              std::to_string(
                  static_cast<int>(hub_->options.max_messages_per_second)) +
              " a second; the excess is dropped");
      }
      rate_refused_ = true;
      return false;
    }
    tokens_ -= 1.0;
    // One error per flood: the next only once the page has calmed down.
    if (tokens_ >= hub_->options.max_message_burst / 2) rate_refused_ = false;
    return true;
  }

  void Handle(bool text, const std::string& message) {
    if (!text) return Reply("messages are JSON text, not binary");
    ParsedMessage parsed = ParseClientMessage(message);
    if (!parsed.input) return Reply(parsed.error);
    if (std::holds_alternative<TakeOverInput>(*parsed.input)) {
      return hub_->TakeOver(id);
    }
    if (auto refused = hub_->TakeInput(id, std::move(*parsed.input))) {
      Reply(*refused);
    }
  }

  void Reply(const std::string& error) {
    Queue(std::make_shared<const std::string>(ErrorMessage(error)));
  }

  // One write at a time: queued events first, then the newest state.
  void Write() {
    if (writing_ || closed_) return;
    Message next;
    if (!events_.empty()) {
      next = std::move(events_.front());
      events_.pop_front();
      queued_bytes_ -= next->size();
    } else if (state_pending_) {
      state_pending_ = false;
      next = hub_->LatestState();
    }
    if (!next) return;
    writing_ = true;
    ws_.text(true);
    ws_.async_write(net::buffer(*next), [self = shared_from_this(), next](
                                            beast::error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec) return self->Close();
      self->Write();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::shared_ptr<Hub> hub_;
  std::deque<Message> events_;
  std::size_t queued_bytes_ = 0;
  bool state_pending_ = false;
  bool writing_ = false;
  bool closed_ = false;
  double tokens_;
  std::chrono::steady_clock::time_point refilled_;
  bool rate_refused_ = false;
};

void Hub::Join(const std::shared_ptr<WebSocketSession>& session) {
  std::vector<Message> first;
  {
    std::lock_guard<std::mutex> lock(mutex);
    session->id = next_id++;
    sessions[session->id] = session;
    if (pilot == 0) pilot = session->id;
    if (flight) first.push_back(flight);
    for (const auto& [number, event] : history) first.push_back(event);
    session->seen_up_to = sequence;
  }
  TellRoles();
  for (Message& message : first) session->Queue(std::move(message));
  session->StateReady();
}

void Hub::Leave(std::uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (sessions.erase(id) == 0) return;
    if (pilot == id) pilot = 0;
  }
  TellRoles();
}

void Hub::TakeOver(std::uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    pilot = id;
  }
  TellRoles();
}

std::optional<std::string> Hub::TakeInput(std::uint64_t id, PilotInput input) {
  std::lock_guard<std::mutex> lock(mutex);
  if (id != pilot) {
    return std::string("you are watching: take over to fly");
  }
  if (inbox.size() >= kMaxInbox) {
    return std::string("the flight is not taking inputs now");
  }
  inbox.push_back(std::move(input));
  return std::nullopt;
}

std::vector<std::shared_ptr<WebSocketSession>> Hub::Live() {
  std::vector<std::shared_ptr<WebSocketSession>> live;
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [id, weak] : sessions) {
    if (auto session = weak.lock()) live.push_back(std::move(session));
  }
  return live;
}

// Tells each page its role when it changes, and watchers whether the
// flight has a pilot.
void Hub::TellRoles() {
  std::uint64_t now_pilot;
  {
    std::lock_guard<std::mutex> lock(mutex);
    now_pilot = pilot;
  }
  const auto as_pilot =
      std::make_shared<const std::string>(RoleMessage(true, true));
  const auto as_watcher =
      std::make_shared<const std::string>(RoleMessage(false, now_pilot != 0));
  for (const auto& session : Live()) {
    const Message& role = session->id == now_pilot ? as_pilot : as_watcher;
    if (*role == session->told_role) continue;
    session->told_role = *role;
    session->Queue(role);
  }
}

void Hub::Broadcast(Message message, std::uint64_t number) {
  net::post(executor, [hub = shared_from_this(), message, number] {
    for (const auto& session : hub->Live()) {
      if (session->seen_up_to >= number) continue;
      session->seen_up_to = number;
      session->Queue(message);
    }
  });
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<Hub> hub,
              unsigned short port)
      : stream_(std::move(socket)), hub_(std::move(hub)), port_(port) {}

  void Run() { Read(); }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(1024);
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(
        stream_, buffer_, *parser_,
        beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      return;
    }
    http::request<http::string_body> request = parser_->release();
    const std::string target(request.target());
    if (websocket::is_upgrade(request)) {
      const std::string origin(request[http::field::origin]);
      const std::string host(request[http::field::host]);
      if (target != "/ws") return Respond(request, http::status::not_found);
      if (!OriginAllowed(origin, host, port_)) {
        return Respond(request, http::status::forbidden,
                       "only the live page of this server may connect\n");
      }
      stream_.expires_never();
      std::make_shared<WebSocketSession>(stream_.release_socket(), hub_)
          ->Run(std::move(request));
      return;
    }
    if (request.method() != http::verb::get &&
        request.method() != http::verb::head) {
      return Respond(request, http::status::method_not_allowed);
    }
    const ServerOptions& options = hub_->options;
    if (target == "/") {
      return Respond(request, http::status::ok, options.page_html,
                     "text/html; charset=utf-8");
    }
    const std::string sounds = "/sounds/";
    if (target.compare(0, sounds.size(), sounds) == 0) {
      const auto found = options.sounds.find(target.substr(sounds.size()));
      if (found != options.sounds.end()) {
        return Respond(request, http::status::ok, found->second, "audio/wav");
      }
    }
    Respond(request, http::status::not_found);
  }

  void Respond(const http::request<http::string_body>& request,
               http::status status, const std::string& body = "",
               const char* type = "text/plain; charset=utf-8") {
    auto response = std::make_shared<http::response<http::string_body>>(
        status, request.version());
    response->set(http::field::server, kServerName);
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->keep_alive(request.keep_alive());
    response->body() = body.empty() && status != http::status::ok
                           ? std::string(http::obsolete_reason(status)) + "\n"
                           : body;
    response->prepare_payload();
    if (request.method() == http::verb::head) response->body().clear();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](
                          beast::error_code ec, std::size_t) {
                        if (ec || response->need_eof()) {
                          self->stream_.socket().shutdown(
                              tcp::socket::shutdown_send, ec);
                          return;
                        }
                        self->Read();
                      });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Hub> hub_;
  unsigned short port_;
};

std::string BindMessage(const std::string& where,
                        const boost::system::error_code& ec) {
  if (ec == net::error::address_in_use) return where + ": address in use";
  if (ec == boost::system::errc::address_not_available) {
    return where + ": no such address on this machine";
  }
  if (ec == net::error::access_denied) return where + ": permission denied";
  return where + ": " + ec.message();
}

}  // namespace

bool IsLoopback(const std::string& address) {
  if (address == "localhost") return true;
  boost::system::error_code ec;
  const net::ip::address parsed = net::ip::make_address(address, ec);
  return !ec && parsed.is_loopback();
}

struct Server::Impl {
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  std::shared_ptr<Hub> hub;
  unsigned short port = 0;
  std::string url;
  std::thread thread;

  void Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted) return;
      if (!ec) {
        // States are small and go out at once: no waiting to fill packets.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<HttpSession>(std::move(socket), hub, port)->Run();
      }
      Accept();
    });
  }
};

Server::Server(ServerOptions options) : impl_(std::make_shared<Impl>()) {
  const std::string address =
      options.address == "localhost" ? "127.0.0.1" : options.address;
  const std::string where =
      options.address + ":" + std::to_string(options.port);
  boost::system::error_code ec;
  const net::ip::address ip = net::ip::make_address(address, ec);
  if (ec) throw BindError(options.address + ": not an IP address");
  if (!IsLoopback(options.address) && options.log != nullptr) {
    std::fprintf(options.log,
                 "warning: listening on %s: any machine that reaches it can "
                 "fly; the page has no password\n",
                 options.address.c_str());
  }
  tcp::acceptor& acceptor = impl_->acceptor;
  const tcp::endpoint endpoint(ip, options.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw BindError(BindMessage(where, ec));

  const unsigned short port = acceptor.local_endpoint().port();
  impl_->port = port;
  const std::string host = ip.is_unspecified() ? "127.0.0.1"
                           : ip.is_v6()        ? "[" + address + "]"
                                               : address;
  impl_->url = "http://" + host + ":" + std::to_string(port) + "/";
  impl_->hub =
      std::make_shared<Hub>(impl_->io.get_executor(), std::move(options));
  impl_->Accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

Server::~Server() {
  // Handlers not run yet are destroyed with the io_context, and with them
  // the sessions they hold, whose sockets close.
  impl_->io.stop();
  impl_->thread.join();
}

std::string Server::Url() const { return impl_->url; }

void Server::SetFlight(std::string json) {
  Hub& hub = *impl_->hub;
  auto message = std::make_shared<const std::string>(std::move(json));
  std::uint64_t number;
  {
    std::lock_guard<std::mutex> lock(hub.mutex);
    hub.flight = message;
    hub.history.clear();
    hub.history_bytes = 0;
    number = ++hub.sequence;
  }
  hub.Broadcast(std::move(message), number);
}

void Server::Publish(std::shared_ptr<const std::string> json) {
  Hub& hub = *impl_->hub;
  {
    std::lock_guard<std::mutex> lock(hub.mutex);
    hub.latest_state = std::move(json);
    if (hub.state_flush_posted) return;
    hub.state_flush_posted = true;
  }
  net::post(hub.executor, [hub = impl_->hub] {
    {
      std::lock_guard<std::mutex> lock(hub->mutex);
      hub->state_flush_posted = false;
    }
    for (const auto& session : hub->Live()) session->StateReady();
  });
}

void Server::Send(const std::string& json) {
  Hub& hub = *impl_->hub;
  auto message = std::make_shared<const std::string>(json);
  std::uint64_t number;
  {
    std::lock_guard<std::mutex> lock(hub.mutex);
    number = ++hub.sequence;
    hub.history.emplace_back(number, message);
    hub.history_bytes += message->size();
    while (hub.history.size() > kMaxHistory ||
           hub.history_bytes > kMaxHistoryBytes) {
      hub.history_bytes -= hub.history.front().second->size();
      hub.history.pop_front();
    }
  }
  hub.Broadcast(std::move(message), number);
}

std::vector<PilotInput> Server::TakeInputs() {
  Hub& hub = *impl_->hub;
  std::vector<PilotInput> inputs;
  std::lock_guard<std::mutex> lock(hub.mutex);
  inputs.swap(hub.inbox);
  return inputs;
}

bool Server::HasPilot() const {
  std::lock_guard<std::mutex> lock(impl_->hub->mutex);
  return impl_->hub->pilot != 0;
}

int Server::Sessions() const {
  std::lock_guard<std::mutex> lock(impl_->hub->mutex);
  return static_cast<int>(impl_->hub->sessions.size());
}

}  // namespace flight_host::live
