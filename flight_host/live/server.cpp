#include "flight_host/live/server.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "flight_host/live/content_policy.h"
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
// A page that leaves this much unread is not reading: it is closed. (The
// flight message, which the hub holds for every page, does not count.)
constexpr std::size_t kMaxQueuedMessages = 1024;
constexpr std::size_t kMaxQueuedBytes = 256 << 10;
// Events kept for pages that connect later (well within what a page may
// have queued), and inputs the simulation has not taken yet; beyond these
// the oldest events and the newest inputs go.
constexpr std::size_t kMaxHistory = 500;
constexpr std::size_t kMaxHistoryBytes = 128 << 10;
constexpr std::size_t kMaxInbox = 10000;
// Files kept free of connections under the process's limit: the flight's
// own, and those End flight opens to write its outputs.
constexpr long kReservedFiles = 16;
// Connections beyond the limit told so; more at once are simply closed.
constexpr int kMaxRefusing = 4;
// After a failed accept (out of files, most likely) the next waits this
// long, rather than failing again at once, over and over.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kRefusalTimeout = std::chrono::seconds(2);
constexpr const char* kServerName = "flight-host live";
constexpr const char* kFull = "the flight is full";

using Message = std::shared_ptr<const std::string>;

class WebSocketSession;

// What the simulation thread and the network thread share, behind one
// mutex. The sessions themselves are touched only on the network thread.
struct Hub : std::enable_shared_from_this<Hub> {
  Hub(net::io_context::executor_type executor, ServerOptions options,
      std::string token)
      : executor(executor),
        options(std::move(options)),
        page_policy(PagePolicy(this->options.page_html)),
        token(std::move(token)) {}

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
  // `counted`: whether it counts towards what a page may leave unread.
  void Broadcast(Message message, std::uint64_t sequence, bool counted);

  net::io_context::executor_type executor;
  const ServerOptions options;
  const std::string page_policy;
  const std::string token;  // empty: none asked for

  // ---- network thread only ----
  int connections = 0;  // open and served
  int pages = 0;        // WebSocket sessions among them
  int refusing = 0;     // connections being told the flight is full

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

// A place counted in one of the hub's counters for as long as it is held.
// Network thread only.
class Slot {
 public:
  Slot() = default;
  Slot(std::shared_ptr<Hub> hub, int Hub::*counter)
      : hub_(std::move(hub)), counter_(counter) {
    ++((*hub_).*counter_);
  }
  Slot(Slot&& other) noexcept
      : hub_(std::move(other.hub_)), counter_(other.counter_) {}
  Slot& operator=(Slot&& other) noexcept {
    Release();
    hub_ = std::move(other.hub_);
    counter_ = other.counter_;
    return *this;
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() { Release(); }

  bool held() const { return hub_ != nullptr; }
  void Release() {
    if (hub_) --((*hub_).*counter_);
    hub_.reset();
  }

 private:
  std::shared_ptr<Hub> hub_;
  int Hub::*counter_ = nullptr;
};

// The headers every response carries: nothing may frame it, nor sniff it
// into another type, nor carry the page's address (its token) elsewhere.
template <class Fields>
void SetCommonHeaders(Fields& fields, const std::string& policy) {
  fields.set(http::field::server, kServerName);
  fields.set(http::field::cache_control, "no-store");
  fields.set("X-Content-Type-Options", "nosniff");
  fields.set("X-Frame-Options", "DENY");
  fields.set("Content-Security-Policy", policy);
  fields.set("Referrer-Policy", "no-referrer");
}

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(tcp::socket&& socket, std::shared_ptr<Hub> hub,
                   Slot connection)
      : ws_(std::move(socket)),
        hub_(std::move(hub)),
        connection_(std::move(connection)),
        tokens_(hub_->options.max_message_burst),
        refilled_(std::chrono::steady_clock::now()) {}

  // Takes the upgrade; with every page's place taken, closes the socket at
  // once with the reason, which a page can read (an HTTP refusal of the
  // upgrade it could not).
  void Run(http::request<http::string_body> request) {
    if (hub_->pages < hub_->options.max_pages) page_ = Slot(hub_, &Hub::pages);
    // A watcher may say nothing for hours: pings keep it, and a page whose
    // machine has gone is dropped after the idle timeout.
    auto timeout =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.set_option(
        websocket::stream_base::decorator([](websocket::response_type& res) {
          SetCommonHeaders(res, kNoContentPolicy);
        }));
    ws_.read_message_max(kHardMessageLimit);
    ws_.async_accept(request,
                     beast::bind_front_handler(&WebSocketSession::OnAccept,
                                               shared_from_this()));
  }

  std::uint64_t id = 0;
  std::uint64_t seen_up_to = 0;  // the last event numbered this page has
  std::string told_role;         // the last role message it was sent

  // Queues an event or a reply; never dropped while the page reads. The
  // flight message, which the hub keeps for all pages anyway, does not
  // count towards what a page may leave unread.
  void Queue(Message message, bool counted = true) {
    if (closed_) return;
    const std::size_t bytes = counted ? message->size() : 0;
    queued_bytes_ += bytes;
    events_.push_back({std::move(message), bytes});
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
    events_.clear();
    queued_bytes_ = 0;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  struct Queued {
    Message message;
    std::size_t counted_bytes;
  };

  void OnAccept(beast::error_code ec) {
    if (ec) return;
    if (!page_.held()) {
      ws_.async_close(websocket::close_reason(
                          websocket::close_code::try_again_later, kFull),
                      [self = shared_from_this()](beast::error_code) {});
      return;
    }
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
    // One long message leaves no long buffer behind it.
    if (buffer_.capacity() > 2 * kMaxMessageBytes) buffer_.shrink_to_fit();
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
      next = std::move(events_.front().message);
      queued_bytes_ -= events_.front().counted_bytes;
      events_.pop_front();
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
  Slot connection_;
  Slot page_;
  std::deque<Queued> events_;
  std::size_t queued_bytes_ = 0;
  bool state_pending_ = false;
  bool writing_ = false;
  bool closed_ = false;
  double tokens_;
  std::chrono::steady_clock::time_point refilled_;
  bool rate_refused_ = false;
};

void Hub::Join(const std::shared_ptr<WebSocketSession>& session) {
  Message first_flight;
  std::vector<Message> events;
  {
    std::lock_guard<std::mutex> lock(mutex);
    session->id = next_id++;
    sessions[session->id] = session;
    if (pilot == 0) pilot = session->id;
    first_flight = flight;
    for (const auto& [number, event] : history) events.push_back(event);
    session->seen_up_to = sequence;
  }
  TellRoles();
  if (first_flight) session->Queue(std::move(first_flight), false);
  for (Message& message : events) session->Queue(std::move(message));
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

void Hub::Broadcast(Message message, std::uint64_t number, bool counted) {
  net::post(executor, [hub = shared_from_this(), message, number, counted] {
    for (const auto& session : hub->Live()) {
      if (session->seen_up_to >= number) continue;
      session->seen_up_to = number;
      session->Queue(message, counted);
    }
  });
}

// A request's target split at its query: "/ws?token=ab" -> "/ws", "token=ab".
struct Target {
  std::string_view path, query;
};
Target SplitTarget(std::string_view target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

// The value of `name` in a query ("a=1&token=ab"), or nothing.
std::optional<std::string_view> QueryValue(std::string_view query,
                                           std::string_view name) {
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return std::nullopt;
}

// Compares every byte, so that the time taken tells nothing of the token.
bool SameToken(std::string_view given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<Hub> hub,
              unsigned short port, Slot connection)
      : stream_(std::move(socket)),
        hub_(std::move(hub)),
        port_(port),
        connection_(std::move(connection)) {}

  void Run() { Read(); }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(1024);
    stream_.expires_after(kRequestTimeout);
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
    const Target target = SplitTarget(
        std::string_view(request.target().data(), request.target().size()));
    if (websocket::is_upgrade(request)) {
      const std::string origin(request[http::field::origin]);
      const std::string host(request[http::field::host]);
      if (target.path != "/ws")
        return Respond(request, http::status::not_found);
      if (!OriginAllowed(origin, host, port_)) {
        return Respond(request, http::status::forbidden,
                       "only the live page of this server may connect\n");
      }
      if (!hub_->token.empty() &&
          !SameToken(QueryValue(target.query, "token").value_or(""),
                     hub_->token)) {
        return Respond(request, http::status::forbidden,
                       "this flight takes only pages opened at the address "
                       "flight-host printed, token included\n");
      }
      stream_.expires_never();
      std::make_shared<WebSocketSession>(stream_.release_socket(), hub_,
                                         std::move(connection_))
          ->Run(std::move(request));
      return;
    }
    if (request.method() != http::verb::get &&
        request.method() != http::verb::head) {
      return Respond(request, http::status::method_not_allowed);
    }
    const ServerOptions& options = hub_->options;
    if (target.path == "/") {
      return Serve(request, options.page_html, "text/html; charset=utf-8",
                   hub_->page_policy);
    }
    const std::string_view sounds = "/sounds/";
    if (target.query.empty() &&
        target.path.substr(0, sounds.size()) == sounds) {
      const auto found =
          options.sounds.find(std::string(target.path.substr(sounds.size())));
      if (found != options.sounds.end()) {
        return Serve(request, found->second, "audio/wav", kNoContentPolicy);
      }
    }
    Respond(request, http::status::not_found);
  }

  // The page or a sound, straight from the buffer the server keeps for it.
  void Serve(const http::request<http::string_body>& request,
             const std::string& body, const char* type,
             const std::string& policy) {
    auto response =
        std::make_shared<http::response<http::span_body<const char>>>(
            http::status::ok, request.version());
    SetCommonHeaders(*response, policy);
    response->set(http::field::content_type, type);
    response->keep_alive(request.keep_alive());
    response->body() = {body.data(), body.size()};
    response->prepare_payload();
    if (request.method() == http::verb::head) response->body() = {};
    Write(std::move(response));
  }

  void Respond(const http::request<http::string_body>& request,
               http::status status, const std::string& body = "") {
    auto response = std::make_shared<http::response<http::string_body>>(
        status, request.version());
    SetCommonHeaders(*response, kNoContentPolicy);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->keep_alive(request.keep_alive());
    response->body() =
        body.empty() ? std::string(http::obsolete_reason(status)) + "\n" : body;
    response->prepare_payload();
    if (request.method() == http::verb::head) response->body().clear();
    Write(std::move(response));
  }

  template <class Response>
  void Write(std::shared_ptr<Response> response) {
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
  Slot connection_;
};

// A connection beyond the limit: its request read, answered 503, closed.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  Refusal(tcp::socket&& socket, std::shared_ptr<Hub> hub)
      : stream_(std::move(socket)), refusing_(std::move(hub), &Hub::refusing) {}

  void Run() {
    parser_.header_limit(8 * 1024);
    stream_.expires_after(kRefusalTimeout);
    http::async_read_header(
        stream_, buffer_, parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) {
          if (ec) return;
          self->Respond();
        });
  }

 private:
  void Respond() {
    response_.version(parser_.get().version());
    response_.result(http::status::service_unavailable);
    SetCommonHeaders(response_, kNoContentPolicy);
    response_.set(http::field::content_type, "text/plain; charset=utf-8");
    response_.set(http::field::retry_after, "5");
    response_.keep_alive(false);
    response_.body() = std::string(kFull) + ": try again later\n";
    response_.prepare_payload();
    http::async_write(
        stream_, response_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) {
          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  http::response<http::string_body> response_;
  Slot refusing_;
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

// A token no one guesses: 128 random bits, as hex.
std::string RandomToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x",
                  static_cast<unsigned>(random()) & 0xFFFFFFFFu);
    token += part;
  }
  return token;
}

// Files the process has open now.
long OpenFiles() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return kReservedFiles;
  long count = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count - 1;  // the folder's own
}

// The connections the process may open on top of what it has, keeping
// what the flight and its End need free.
int FileLimitedConnections(int wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return wanted;
  const long room = static_cast<long>(limit.rlim_cur) - OpenFiles() -
                    kReservedFiles - kMaxRefusing;
  return static_cast<int>(std::clamp<long>(room, 1, std::max(1, wanted)));
}

// A child process (the plot's gnuplot) inherits no connection.
void CloseOnExec(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags >= 0) fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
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
  net::steady_timer retry{io};
  std::shared_ptr<Hub> hub;
  unsigned short port = 0;
  int connection_limit = 1;
  std::string url;
  std::thread thread;

  void Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted) return;
      if (ec) {
        retry.expires_after(kAcceptRetry);
        retry.async_wait([this](beast::error_code wait) {
          if (!wait) Accept();
        });
        return;
      }
      CloseOnExec(socket.native_handle());
      // States are small and go out at once: no waiting to fill packets.
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      if (hub->connections < connection_limit) {
        std::make_shared<HttpSession>(std::move(socket), hub, port,
                                      Slot(hub, &Hub::connections))
            ->Run();
      } else if (hub->refusing < kMaxRefusing) {
        std::make_shared<Refusal>(std::move(socket), hub)->Run();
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
  tcp::acceptor& acceptor = impl_->acceptor;
  const tcp::endpoint endpoint(ip, options.port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw BindError(BindMessage(where, ec));
  CloseOnExec(acceptor.native_handle());

  const unsigned short port = acceptor.local_endpoint().port();
  impl_->port = port;
  const bool loopback = IsLoopback(options.address);
  const std::string token = loopback ? "" : RandomToken();
  const std::string host = ip.is_unspecified() ? "127.0.0.1"
                           : ip.is_v6()        ? "[" + address + "]"
                                               : address;
  impl_->url = "http://" + host + ":" + std::to_string(port) + "/" +
               (token.empty() ? "" : "?token=" + token);
  impl_->connection_limit = FileLimitedConnections(options.max_connections);
  if (options.log != nullptr && !loopback) {
    std::fprintf(options.log,
                 "warning: listening on %s: anyone who reaches it can load "
                 "the page; only a page opened at the address below, token "
                 "included, can fly or watch\n",
                 options.address.c_str());
  }
  if (options.log != nullptr &&
      impl_->connection_limit < options.max_connections) {
    std::fprintf(options.log,
                 "warning: the process may open few files (ulimit -n): the "
                 "live page takes %d connections at once\n",
                 impl_->connection_limit);
  }
  impl_->hub = std::make_shared<Hub>(impl_->io.get_executor(),
                                     std::move(options), token);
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

int Server::ConnectionLimit() const { return impl_->connection_limit; }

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
  hub.Broadcast(std::move(message), number, false);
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
  hub.Broadcast(std::move(message), number, true);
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
