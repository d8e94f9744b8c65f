// The live server, driven by real WebSocket and HTTP clients (Boost.Beast)
// on the loopback address: what pages may send, who may connect, pilots and
// watchers, and pages that misbehave while the simulation publishes.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flight_host/live/server.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using flight_host::live::BindError;
using flight_host::live::ControlsInput;
using flight_host::live::KeyInput;
using flight_host::live::ParseClientMessage;
using flight_host::live::PilotInput;
using flight_host::live::Server;
using flight_host::live::ServerOptions;
using nlohmann::json;

constexpr auto kPatience = std::chrono::seconds(10);

ServerOptions TestOptions() {
  ServerOptions options;
  options.port = 0;
  options.page_html = "<!DOCTYPE html><title>live</title>";
  options.sounds = {{"Zelvar-Gear.wav", std::string("RIFF\0\0\0\0WAVE", 12)}};
  options.log = nullptr;
  return options;
}

unsigned short PortOf(const Server& server) {
  const std::string url = server.Url();
  return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// A page's connection. Every operation runs until done or kPatience passes.
class Page {
 public:
  explicit Page(const Server& server) : port_(PortOf(server)) {}

  // The handshake's HTTP status: 101 when the server took the upgrade.
  int Open(std::optional<std::string> origin = std::nullopt,
           std::optional<std::string> host = std::nullopt) {
    const std::string host_header =
        host.value_or("127.0.0.1:" + std::to_string(port_));
    const std::string origin_header =
        origin.value_or("http://127.0.0.1:" + std::to_string(port_));
    ws_.set_option(websocket::stream_base::decorator(
        [origin_header](websocket::request_type& request) {
          if (!origin_header.empty()) {
            request.set(http::field::origin, origin_header);
          }
        }));
    beast::error_code ec;
    Run([&] {
      beast::get_lowest_layer(ws_).async_connect(
          tcp::endpoint(net::ip::make_address("127.0.0.1"), port_),
          [&](beast::error_code e) {
            ec = e;
            if (e) return;
            ws_.async_handshake(response_, host_header, "/ws",
                                [&](beast::error_code e2) { ec = e2; });
          });
    });
    return response_.result_int();
  }

  void Send(const std::string& text) {
    Run([&] {
      ws_.async_write(net::buffer(text), [](beast::error_code, std::size_t) {});
    });
  }

  // The next message, or nothing if the connection ends or stays silent.
  std::optional<json> Read() {
    std::optional<json> message;
    Run([&] {
      ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
        if (ec) return;
        message = json::parse(beast::buffers_to_string(buffer_.data()));
        buffer_.consume(buffer_.size());
      });
    });
    return message;
  }

  // The next message of `type`, skipping others.
  std::optional<json> Next(const std::string& type) {
    for (int i = 0; i < 10000; ++i) {
      std::optional<json> message = Read();
      if (!message || (*message)["type"] == type) return message;
    }
    return std::nullopt;
  }

  // The error the server answers `text` with; empty if none.
  std::string ErrorFor(const std::string& text) {
    Send(text);
    const std::optional<json> error = Next("error");
    return error ? (*error)["message"].get<std::string>() : "";
  }

  // Returns once the server has handled every message sent before: it
  // answers messages of one page in order.
  void Sync() { ASSERT_NE(ErrorFor(R"({"type":"sync"})"), ""); }

  void Close() { beast::get_lowest_layer(ws_).close(); }
  beast::tcp_stream& Stream() { return beast::get_lowest_layer(ws_); }

 private:
  template <class Start>
  void Run(Start start) {
    io_.restart();
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    start();
    io_.run();
  }

  unsigned short port_;
  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_{io_};
  beast::flat_buffer buffer_;
  websocket::response_type response_;
};

// A plain HTTP request: status and body.
std::pair<int, std::string> Fetch(const Server& server, http::verb method,
                                  const std::string& target) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1");
  http::response<http::string_body> response;
  beast::flat_buffer buffer;
  stream.async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), PortOf(server)),
      [&](beast::error_code ec) {
        if (ec) return;
        http::async_write(
            stream, request, [&](beast::error_code ec2, std::size_t) {
              if (ec2) return;
              http::async_read(stream, buffer, response,
                               [](beast::error_code, std::size_t) {});
            });
      });
  io.run();
  return {response.result_int(), response.body()};
}

// Waits, a bounded time, for the server to see what `done` asks.
template <class Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct MessageCase {
  const char* name;
  std::string text;
  const char* error;  // a part of the error; null for a message accepted
};

const MessageCase kMessages[] = {
    {"key", R"({"type":"key","code":34,"down":true})", nullptr},
    {"controls, some", R"({"type":"controls","throttle":1,"elevator":-0.5})",
     nullptr},
    {"controls, the trim alone", R"({"type":"controls","elevator_trim":-1})",
     nullptr},
    {"time acceleration", R"({"type":"time_acceleration","value":10})",
     nullptr},
    {"pause", R"({"type":"pause","paused":false})", nullptr},
    {"end", R"({"type":"end"})", nullptr},
    {"restart", R"({"type":"restart"})", nullptr},
    {"take over", R"({"type":"take_over"})", nullptr},
    {"not JSON", R"({"type":"key",)", "not JSON"},
    {"not an object", R"([1,2])", "JSON object"},
    {"no type", R"({"code":34})", "\"type\""},
    {"type not a string", R"({"type":7})", "\"type\""},
    {"unknown type", R"({"type":"eject"})", "unknown message type 'eject'"},
    {"unknown field", R"({"type":"end","now":true})", "unknown field 'now'"},
    {"key code missing", R"({"type":"key","down":true})", "'code'"},
    {"key code a fraction", R"({"type":"key","code":34.5,"down":true})",
     "'code'"},
    {"key code out of range", R"({"type":"key","code":256,"down":true})",
     "'code'"},
    {"key code zero", R"({"type":"key","code":0,"down":true})", "'code'"},
    {"key down a number", R"({"type":"key","code":34,"down":1})", "'down'"},
    {"controls, none", R"({"type":"controls"})", "sets no control"},
    {"elevator too far", R"({"type":"controls","elevator":1.5})",
     "'elevator' must be a number from -1 to 1"},
    {"throttle negative", R"({"type":"controls","throttle":-0.1})",
     "'throttle'"},
    {"brakes a string", R"({"type":"controls","brakes":"on"})", "'brakes'"},
    {"rudder null", R"({"type":"controls","rudder":null})", "'rudder'"},
    {"trim too far", R"({"type":"controls","elevator_trim":1.01})",
     "'elevator_trim' must be a number from -1 to 1"},
    {"time acceleration zero", R"({"type":"time_acceleration","value":0})",
     "'value'"},
    {"time acceleration huge", R"({"type":"time_acceleration","value":1e300})",
     "'value'"},
    {"pause a string", R"({"type":"pause","paused":"yes"})", "'paused'"},
    {"oversized", R"({"type":"end","pad":")" + std::string(5000, 'x') + "\"}",
     "longer than 4096 bytes"},
};

TEST(LiveMessages, AcceptsTheProtocolAndRefusesEverythingElseWithAReason) {
  for (const MessageCase& c : kMessages) {
    const auto parsed = ParseClientMessage(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.input.has_value()) << c.name << ": " << parsed.error;
    } else {
      EXPECT_FALSE(parsed.input.has_value()) << c.name;
      EXPECT_NE(parsed.error.find(c.error), std::string::npos)
          << c.name << ": " << parsed.error;
    }
  }
  const auto controls = ParseClientMessage(
      R"({"type":"controls","throttle":0.25,"aileron":-1,"elevator_trim":0.4})");
  const auto& read = std::get<ControlsInput>(*controls.input);
  EXPECT_EQ(read.throttle, 0.25);
  EXPECT_EQ(read.aileron, -1.0);
  EXPECT_EQ(read.elevator_trim, 0.4);
  EXPECT_FALSE(read.elevator.has_value());
}

TEST(LiveServer, RefusesEveryBadMessageOverTheWireAndAppliesNone) {
  Server server(TestOptions());
  Page pilot(server);
  ASSERT_EQ(pilot.Open(), 101);
  for (const MessageCase& c : kMessages) {
    if (c.error == nullptr) continue;
    EXPECT_NE(pilot.ErrorFor(c.text).find(c.error), std::string::npos)
        << c.name;
  }
  EXPECT_TRUE(server.TakeInputs().empty());
  // The page is still heard, and an input arrives as it was sent.
  pilot.Send(R"({"type":"key","code":34,"down":true})");
  pilot.Sync();
  const std::vector<PilotInput> inputs = server.TakeInputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(std::get<KeyInput>(inputs[0]).code, 34);
  EXPECT_TRUE(std::get<KeyInput>(inputs[0]).down);
}

TEST(LiveServer, TakesWebSocketsOnlyFromItsOwnPage) {
  Server server(TestOptions());
  const std::string port = std::to_string(PortOf(server));
  const struct {
    const char* name;
    std::string origin, host;
    int status;
  } cases[] = {
      {"its own page", "http://127.0.0.1:" + port, "127.0.0.1:" + port, 101},
      {"reached as localhost", "http://localhost:" + port, "localhost:" + port,
       101},
      {"another site", "http://evil.example", "127.0.0.1:" + port, 403},
      {"another port of this machine", "http://127.0.0.1:9",
       "127.0.0.1:" + port, 403},
      {"a name rebound to this machine", "http://evil.example:" + port,
       "evil.example:" + port, 403},
      {"no origin", "", "127.0.0.1:" + port, 403},
      {"https", "https://127.0.0.1:" + port, "127.0.0.1:" + port, 403},
  };
  for (const auto& c : cases) {
    Page page(server);
    EXPECT_EQ(page.Open(c.origin, c.host), c.status) << c.name;
  }
}

TEST(LiveServer, ServesThePageAndItsSoundsAndNothingElse) {
  ServerOptions options = TestOptions();
  const std::string page = options.page_html;
  const std::string wav = options.sounds["Zelvar-Gear.wav"];
  Server server(options);
  const struct {
    http::verb method;
    const char* target;
    int status;
    std::string body;
  } cases[] = {
      {http::verb::get, "/", 200, page},
      {http::verb::get, "/sounds/Zelvar-Gear.wav", 200, wav},
      {http::verb::get, "/sounds/Zelvar-Eng.wav", 404, "Not Found\n"},
      {http::verb::get, "/sounds/../CMakeCache.txt", 404, "Not Found\n"},
      {http::verb::get, "/etc/passwd", 404, "Not Found\n"},
      {http::verb::get, "/ws", 404, "Not Found\n"},
      {http::verb::post, "/", 405, "Method Not Allowed\n"},
  };
  for (const auto& c : cases) {
    const auto [status, body] = Fetch(server, c.method, c.target);
    EXPECT_EQ(status, c.status) << c.target;
    EXPECT_EQ(body, c.body) << c.target;
  }
}

TEST(LiveServer, AnAddressItCannotListenOnIsAClearError) {
  Server first(TestOptions());
  ServerOptions same = TestOptions();
  same.port = PortOf(first);
  const struct {
    const char* address;
    unsigned short port;
    std::string message;
  } cases[] = {
      {"127.0.0.1", same.port,
       "127.0.0.1:" + std::to_string(same.port) + ": address in use"},
      {"flight.example", 0, "flight.example: not an IP address"},
      // A documentation address, on no machine.
      {"192.0.2.1", 0, "192.0.2.1:0: no such address on this machine"},
  };
  for (const auto& c : cases) {
    ServerOptions options = TestOptions();
    options.address = c.address;
    options.port = c.port;
    try {
      Server server(options);
      ADD_FAILURE() << c.address << " was bound";
    } catch (const BindError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST(LiveServer, WarnsOfEveryAddressButLoopback) {
  const struct {
    const char* address;
    bool loopback;
  } cases[] = {{"127.0.0.1", true},  {"127.8.0.1", true},      {"::1", true},
               {"localhost", true},  {"0.0.0.0", false},       {"::", false},
               {"192.0.2.1", false}, {"flight.example", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(flight_host::live::IsLoopback(c.address), c.loopback)
        << c.address;
  }
}

TEST(LiveServer, AWatcherCannotFlyUntilItTakesOver) {
  Server server(TestOptions());
  EXPECT_FALSE(server.HasPilot());
  Page first(server), second(server);
  ASSERT_EQ(first.Open(), 101);
  EXPECT_EQ((*first.Next("role"))["role"], "pilot");
  ASSERT_EQ(second.Open(), 101);
  const json watching = *second.Next("role");
  EXPECT_EQ(watching["role"], "watcher");
  EXPECT_EQ(watching["pilot"], true);
  EXPECT_TRUE(server.HasPilot());

  for (const char* input :
       {R"({"type":"controls","throttle":1})", R"({"type":"end"})",
        R"({"type":"key","code":34,"down":true})",
        R"({"type":"pause","paused":true})"}) {
    EXPECT_EQ(second.ErrorFor(input), "you are watching: take over to fly");
  }
  EXPECT_TRUE(server.TakeInputs().empty());

  second.Send(R"({"type":"take_over"})");
  EXPECT_EQ((*second.Next("role"))["role"], "pilot");
  EXPECT_EQ((*first.Next("role"))["role"], "watcher");
  EXPECT_EQ(first.ErrorFor(R"({"type":"restart"})"),
            "you are watching: take over to fly");
  second.Send(R"({"type":"controls","rudder":0.5})");
  second.Sync();
  const std::vector<PilotInput> inputs = server.TakeInputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(std::get<ControlsInput>(inputs[0]).rudder, 0.5);
}

TEST(LiveServer, ThePilotLeavingLeavesTheFlightWithoutOne) {
  Server server(TestOptions());
  Page pilot(server), watcher(server);
  ASSERT_EQ(pilot.Open(), 101);
  ASSERT_EQ(watcher.Open(), 101);
  ASSERT_EQ((*watcher.Next("role"))["pilot"], true);
  pilot.Close();
  const json told = *watcher.Next("role");
  EXPECT_EQ(told["role"], "watcher");
  EXPECT_EQ(told["pilot"], false);
  EXPECT_FALSE(server.HasPilot());
  // A page that connects now flies.
  Page next(server);
  ASSERT_EQ(next.Open(), 101);
  EXPECT_EQ((*next.Next("role"))["role"], "pilot");
  EXPECT_TRUE(server.HasPilot());
}

TEST(LiveServer, ANewPageGetsTheFlightTheEventsSoFarAndTheLatestState) {
  Server server(TestOptions());
  server.SetFlight(R"({"type":"flight","vessels":[]})");
  server.Send(R"({"type":"mark","label":"liftoff"})");
  for (int i = 0; i < 3; ++i) {
    server.Publish(std::make_shared<const std::string>(
        R"({"type":"state","t":)" + std::to_string(i) + "}"));
  }
  Page page(server);
  ASSERT_EQ(page.Open(), 101);
  EXPECT_EQ((*page.Next("flight"))["vessels"], json::array());
  EXPECT_EQ((*page.Next("mark"))["label"], "liftoff");
  EXPECT_EQ((*page.Next("state"))["t"], 2);
  // Events after it joined arrive once, in order.
  server.Send(R"({"type":"mark","label":"gear up"})");
  server.Send(R"({"type":"ended","outputs":[]})");
  EXPECT_EQ((*page.Next("mark"))["label"], "gear up");
  EXPECT_EQ((*page.Next("ended"))["outputs"], json::array());
  server.SetFlight(R"({"type":"flight","vessels":[1]})");
  EXPECT_EQ((*page.Next("flight"))["vessels"], json::array({1}));
}

TEST(LiveServer, APageThatFloodsIsToldOnceAndStillCannotStallTheFlight) {
  ServerOptions options = TestOptions();
  options.max_messages_per_second = 1;
  options.max_message_burst = 10;
  Server server(options);
  Page flooder(server);
  ASSERT_EQ(flooder.Open(), 101);
  const int sent = 2000;
  for (int i = 0; i < sent; ++i) {
    flooder.Send(R"({"type":"controls","throttle":0.5})");
  }
  // The simulation goes on while the page neither reads nor stops sending.
  const auto big = std::make_shared<const std::string>(
      R"({"type":"state","pad":")" + std::string(100000, 'x') + "\"}");
  for (int frame = 0; frame < 500; ++frame) {
    server.Publish(big);
    server.TakeInputs();
  }
  int refusals = 0;
  for (std::optional<json> m = flooder.Read(); m; m = flooder.Read()) {
    if ((*m)["type"] == "error") {
      EXPECT_EQ((*m)["message"],
                "too many messages: more than 1 a second; the excess is "
                "dropped");
      ++refusals;
      if (refusals > 1) break;
    }
    if ((*m)["type"] == "state") {
      // Once the page reads, it is up to date at once: no backlog of states.
      server.Publish(std::make_shared<const std::string>(
          R"({"type":"state","last":true})"));
      if (m->contains("last")) break;
    }
  }
  EXPECT_EQ(refusals, 1);
}

TEST(LiveServer, APageGoneMidMessageOrNotReadingDoesNotStallTheFlight) {
  Server server(TestOptions());
  Page gone(server), stuck(server);
  ASSERT_EQ(gone.Open(), 101);
  ASSERT_EQ(stuck.Open(), 101);
  // A frame header that promises 1000 masked bytes, ten of them, then gone.
  std::string frame = {'\x81', '\xFE', '\x03', '\xE8', 1, 2, 3, 4};
  frame += std::string(10, 'x');
  net::write(gone.Stream().socket(), net::buffer(frame));
  gone.Close();
  // The other page reads nothing while events pile up for it, far more than
  // its connection holds: the server closes it rather than keep them all.
  const std::string event =
      R"({"type":"mark","pad":")" + std::string(10000, 'x') + "\"}";
  for (int i = 0; i < 6000; ++i) {
    server.Send(event);
    server.Publish(std::make_shared<const std::string>(event));
    server.TakeInputs();
  }
  EXPECT_TRUE(Eventually([&] { return server.Sessions() == 0; }));
  EXPECT_FALSE(server.HasPilot());
  Page next(server);
  ASSERT_EQ(next.Open(), 101);
  EXPECT_EQ((*next.Next("role"))["role"], "pilot");
}

}  // namespace
