// The live server, driven by real WebSocket and HTTP clients (Boost.Beast)
// on the loopback address: what pages may send, who may connect, pilots and
// watchers, and pages that misbehave while the simulation publishes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "flight_host/live/server.h"
#include "flight_host/live/sha256.h"
#include "tests/flight_host/live_test_client.h"

namespace {

using namespace live_test;
using flight_host::live::BindError;
using flight_host::live::ControlsInput;
using flight_host::live::KeyInput;
using flight_host::live::ParseClientMessage;
using flight_host::live::PilotInput;
using flight_host::live::Server;
using flight_host::live::ServerOptions;

// Options that every test starts from: port 0 for a free port, a tiny page, and one sound.
ServerOptions TestOptions() {
  ServerOptions options;
  options.port = 0;
  options.page_html = "<!DOCTYPE html><title>live</title>";
  // The explicit length of 12 keeps the embedded zero bytes; built from the char pointer alone,
  // the string would end at "RIFF".
  options.sounds = {{"Zelvar-Gear.wav", std::string("RIFF\0\0\0\0WAVE", 12)}};
  options.log = nullptr;
  return options;
}

// The port is read back from the server's URL, since port 0 let the system choose it.
unsigned short PortOf(const Server& server) {
  return live_test::PortOf(server.Url());
}

// A plain HTTP request: status and body.
std::pair<int, std::string> Fetch(const Server& server, http::verb method,
                                  const std::string& target) {
  // Only the status code and body are kept; tests that need the headers call live_test::Fetch
  // directly.
  const auto response = live_test::Fetch(PortOf(server), method, target);
  return {response.result_int(), response.body()};
}

// A client message and what must become of it: `error` null means it must be accepted, otherwise
// the refusal must contain this text.
struct MessageCase {
  const char* name;
  std::string text;
  const char* error;  // a part of the error; null for a message accepted
};

// Shared by the parser test and the over-the-wire test. The long cases check that a refusal quotes
// only an escaped head of the offending text, and the escaped cases check that control characters,
// the quote mark and non-ASCII bytes appear as \xNN.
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
    // What is refused is quoted by its head, escaped, never whole.
    {"unknown type, long", R"({"type":")" + std::string(4000, 'y') + "\"}",
     "unknown message type 'yyyyyyyyyyyyyyyyyyyyyyyy'..."},
    {"unknown field, long",
     R"({"type":"end",")" + std::string(4000, 'z') + "\":1}",
     "unknown field 'zzzzzzzzzzzzzzzzzzzzzzzz'..."},
    {"unknown type, control characters", R"({"type":"a\u001b[2J\u0007'b"})",
     "unknown message type 'a\\x1B[2J\\x07\\x27b'"},
    {"unknown type, not ASCII", R"({"type":"\u00e9"})",
     "unknown message type '\\xC3\\xA9'"},
};

// No refusal repeats more than a short head of what it refuses.
constexpr std::size_t kLongestError = 100;

// An accepted message must yield an input; a refused one must yield none, a reason containing the
// expected text, and no more than kLongestError bytes. Then one controls message checks that the
// given fields are read as numbers and that the absent ones stay empty.
TEST(LiveMessages, AcceptsTheProtocolAndRefusesEverythingElseWithAReason) {
  for (const MessageCase& c : kMessages) {
    const auto parsed = ParseClientMessage(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed.input.has_value()) << c.name << ": " << parsed.error;
    } else {
      EXPECT_FALSE(parsed.input.has_value()) << c.name;
      EXPECT_NE(parsed.error.find(c.error), std::string::npos)
          << c.name << ": " << parsed.error;
      EXPECT_LE(parsed.error.size(), kLongestError) << c.name;
    }
  }
  const auto controls = ParseClientMessage(
      R"({"type":"controls","throttle":0.25,"aileron":-1,"elevator_trim":0.4})");
  // std::get throws if the parse produced some other kind of input, which fails the test.
  const auto& read = std::get<ControlsInput>(*controls.input);
  EXPECT_EQ(read.throttle, 0.25);
  EXPECT_EQ(read.aileron, -1.0);
  EXPECT_EQ(read.elevator_trim, 0.4);
  EXPECT_FALSE(read.elevator.has_value());
}

// Every refused case is sent from a pilot's page and must come back with its reason, and none of
// them may reach the input queue; a valid key sent afterwards must still arrive.
TEST(LiveServer, RefusesEveryBadMessageOverTheWireAndAppliesNone) {
  Server server(TestOptions());
  Page pilot(PortOf(server));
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
  // A new page for each case, so one refusal cannot affect the next.
  for (const auto& c : cases) {
    Page page(PortOf(server));
    EXPECT_EQ(page.Open(c.origin, c.host), c.status) << c.name;
  }
}

// Only the page at "/" and the sounds it was given are served. An unknown sound, a path with "..",
// any other path and a plain GET of /ws all get 404 with the same body, and a POST gets 405.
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

// A port already taken, a name that is not an IP address, and an address this machine does not
// have must each raise a BindError whose message names the address, with the port added when one
// applies.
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
    // The constructor must throw; ADD_FAILURE is reached only if the server was bound.
    try {
      Server server(options);
      ADD_FAILURE() << c.address << " was bound";
    } catch (const BindError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// IsLoopback accepts all of 127/8, ::1 and the name localhost; the wildcard addresses, an outside
// address and any other name do not count.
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

// The first page to connect becomes the pilot, and later pages watch, told that a pilot is
// present. Every input from a watcher is refused with the same message and none is queued, until
// take_over swaps the roles and both pages are told.
TEST(LiveServer, AWatcherCannotFlyUntilItTakesOver) {
  Server server(TestOptions());
  EXPECT_FALSE(server.HasPilot());
  Page first(PortOf(server)), second(PortOf(server));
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

// When the pilot's page closes, the watchers are told that nobody flies, and the next page to
// connect becomes the pilot.
TEST(LiveServer, ThePilotLeavingLeavesTheFlightWithoutOne) {
  Server server(TestOptions());
  Page pilot(PortOf(server)), watcher(PortOf(server));
  ASSERT_EQ(pilot.Open(), 101);
  ASSERT_EQ(watcher.Open(), 101);
  ASSERT_EQ((*watcher.Next("role"))["pilot"], true);
  pilot.Close();
  const json told = *watcher.Next("role");
  EXPECT_EQ(told["role"], "watcher");
  EXPECT_EQ(told["pilot"], false);
  EXPECT_FALSE(server.HasPilot());
  // A page that connects now flies.
  Page next(PortOf(server));
  ASSERT_EQ(next.Open(), 101);
  EXPECT_EQ((*next.Next("role"))["role"], "pilot");
  EXPECT_TRUE(server.HasPilot());
}

// A page that joins late gets the flight, then every event sent so far, then only the latest state
// (t 2 of 0, 1, 2). After that, events arrive in order, and a new SetFlight reaches pages already
// connected.
TEST(LiveServer, ANewPageGetsTheFlightTheEventsSoFarAndTheLatestState) {
  Server server(TestOptions());
  server.SetFlight(R"({"type":"flight","vessels":[]})");
  server.Send(R"({"type":"mark","label":"liftoff"})");
  for (int i = 0; i < 3; ++i) {
    server.Publish(std::make_shared<const std::string>(
        R"({"type":"state","t":)" + std::to_string(i) + "}"));
  }
  Page page(PortOf(server));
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

// With 1 message a second and a burst of 10, the page's 2000 sends mostly go over the limit.
// Meanwhile 500 frames of 100 KB states are published while the page reads nothing, and the loop
// below runs only after they are all out.
TEST(LiveServer, APageThatFloodsIsToldOnceAndStillCannotStallTheFlight) {
  ServerOptions options = TestOptions();
  options.max_messages_per_second = 1;
  options.max_message_burst = 10;
  Server server(options);
  Page flooder(PortOf(server));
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
      // Reading stops at a second refusal so the final check reports it instead of draining the
      // rest.
      if (refusals > 1) break;
    }
    if ((*m)["type"] == "state") {
      // Once the page reads, it is up to date at once: no backlog of states.
      server.Publish(std::make_shared<const std::string>(
          R"({"type":"state","last":true})"));
      // The loop ends only when the "last" state itself is read.
      if (m->contains("last")) break;
    }
  }
  EXPECT_EQ(refusals, 1);
}

TEST(LiveServer, APageGoneMidMessageOrNotReadingDoesNotStallTheFlight) {
  Server server(TestOptions());
  Page gone(PortOf(server)), stuck(PortOf(server));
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
  // 6000 rounds of Send and Publish, roughly 120 MB of 10 KB events, while `stuck` reads nothing.
  // Both sessions must be dropped, the pilot seat freed, and a new page must become the pilot.
  for (int i = 0; i < 6000; ++i) {
    server.Send(event);
    server.Publish(std::make_shared<const std::string>(event));
    server.TakeInputs();
  }
  EXPECT_TRUE(Eventually([&] { return server.Sessions() == 0; }));
  EXPECT_FALSE(server.HasPilot());
  Page next(PortOf(server));
  ASSERT_EQ(next.Open(), 101);
  EXPECT_EQ((*next.Next("role"))["role"], "pilot");
}

// Every response, including a 404 and a refused upgrade, must forbid framing. Only the page may
// run a script, allowed by the hash of its own script, and only the page may connect back to its
// origin.
TEST(LiveServer, NoResponseMayBeFramedAndThePageRunsOnlyItsOwnScript) {
  ServerOptions options = TestOptions();
  // "abc" as the script: its SHA-256 is a published test vector.
  options.page_html =
      "<!DOCTYPE html><script type=\"application/json\">{}</script>"
      "<script>abc</script>";
  Server server(options);
  const unsigned short port = PortOf(server);
  const std::string kAbcHash =
      "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";
  for (const char* target :
       {"/", "/?token=x", "/sounds/Zelvar-Gear.wav", "/nothing", "/ws"}) {
    const auto response = live_test::Fetch(port, http::verb::get, target);
    EXPECT_EQ(response[http::field::x_frame_options], "DENY") << target;
    const std::string policy(response["Content-Security-Policy"]);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos)
        << target;
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << target;
    // Only the page runs a script: its own, by its hash.
    const bool page =
        std::string(target).rfind("/?", 0) == 0 || std::string(target) == "/";
    EXPECT_EQ(policy.find("script-src " + kAbcHash) != std::string::npos, page)
        << target << ": " << policy;
    if (page) {
      EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos);
    }
  }
  Page refused(port);
  ASSERT_EQ(refused.Open("http://evil.example"), 403);
  EXPECT_EQ(refused.Response()[http::field::x_frame_options], "DENY");
}

// The known SHA-256 vectors: the empty string, "abc", a 56-byte message that pads to two blocks,
// and a million 'a's.
TEST(LiveSha256, MatchesThePublishedVectors) {
  const struct {
    std::string text;
    const char* base64;
  } cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      // Two blocks once padded.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(1000000, 'a'),
       "zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flight_host::live::Sha256Base64(c.text), c.base64)
        << c.text.size() << " bytes";
  }
}

// With 3 connections and 2 pages allowed, a third page is upgraded and then closed with code 1013
// and a reason. A raw TCP connection then fills the third place, so HTTP gets 503; closing it and
// a page makes room again.
TEST(LiveServer, BeyondItsPlacesTheFlightIsFullAndSaysSo) {
  ServerOptions options = TestOptions();
  options.max_connections = 3;
  options.max_pages = 2;
  Server server(options);
  const unsigned short port = PortOf(server);
  EXPECT_EQ(server.ConnectionLimit(), 3);
  Page first(port), second(port), third(port);
  ASSERT_EQ(first.Open(), 101);
  ASSERT_EQ(second.Open(), 101);
  // A third page is taken, and closed at once with the reason.
  ASSERT_EQ(third.Open(), 101);
  // Read gives nullopt because the socket closes without delivering any message.
  EXPECT_EQ(third.Read(), std::nullopt);
  EXPECT_EQ(third.CloseReason().code, 1013);
  EXPECT_EQ(third.CloseReason().reason, "the flight is full");
  // Three connections open: a fourth is answered 503.
  net::io_context io;
  tcp::socket idle(io);
  idle.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // Retried until it holds, since the server may not yet have counted the connections that were
  // just opened or closed.
  ASSERT_TRUE(Eventually([&] {
    const auto response = live_test::Fetch(port, http::verb::get, "/");
    return response.result_int() == 503 &&
           response.body() == "the flight is full: try again later\n";
  }));
  // A page gone makes room.
  idle.close();
  first.Close();
  ASSERT_TRUE(Eventually([&] {
    return live_test::Fetch(port, http::verb::get, "/").result_int() == 200;
  }));
  Page next(port);
  ASSERT_EQ(next.Open(), 101);
  EXPECT_EQ((*next.Next("role"))["role"], "pilot");
}

TEST(LiveServer, APageThatLeavesAFewMegabytesUnreadIsClosed) {
  Server server(TestOptions());
  Page idle(PortOf(server));
  ASSERT_EQ(idle.Open(), 101);
  // 16 MB of events: far fewer messages than a page was once let leave,
  // and more than the connection's buffers hold.
  const std::string event =
      R"({"type":"mark","pad":")" + std::string(10000, 'x') + "\"}";
  // 1600 events of about 10 KB, about 16 MB in all, to a page that never reads; the server must
  // close it.
  for (int i = 0; i < 1600; ++i) {
    server.Send(event);
    server.TakeInputs();
  }
  EXPECT_TRUE(Eventually([&] { return server.Sessions() == 0; }));
}

// Bound off loopback, the URL carries a 32-character token. A socket opens only with that exact
// token in its query, wherever it sits among the fields; no token, a wrong one or a shortened one
// gets 403.
TEST(LiveServer, OffLoopbackOnlyAPageWithTheTokenConnects) {
  ServerOptions options = TestOptions();
  options.address = "0.0.0.0";
  Server server(options);
  const std::string url = server.Url();
  const std::size_t at = url.find("/?token=");
  ASSERT_NE(at, std::string::npos) << url;
  // The offset of 8 is the length of "/?token=".
  const std::string token = url.substr(at + 8);
  EXPECT_EQ(token.size(), 32u);
  const unsigned short port = PortOf(server);
  const struct {
    const char* name;
    std::string target;
    int status;
  } cases[] = {
      {"no token", "/ws", 403},
      {"a wrong token", "/ws?token=" + std::string(32, '0'), 403},
      {"the token cut short", "/ws?token=" + token.substr(0, 31), 403},
      {"the token", "/ws?token=" + token, 101},
      {"the token among other fields", "/ws?a=1&token=" + token + "&b", 101},
  };
  for (const auto& c : cases) {
    Page page(port);
    EXPECT_EQ(page.Open(std::nullopt, std::nullopt, c.target), c.status)
        << c.name;
  }
  // The page itself is served to anyone: it is the socket that flies.
  EXPECT_EQ(live_test::Fetch(port, http::verb::get, "/").result_int(), 200);
  // Another server, another token; loopback asks for none.
  ServerOptions other = options;
  Server second(other);
  EXPECT_NE(second.Url(), url);
  Server loopback(TestOptions());
  // A loopback server's URL has no query at all, so it carries no token, and a page without one
  // connects.
  EXPECT_EQ(loopback.Url().find('?'), std::string::npos);
  Page plain(PortOf(loopback));
  EXPECT_EQ(plain.Open(), 101);
}

// The process's resident memory, in bytes.
long ResidentBytes() {
  // In /proc/self/statm the first field is the total size and the second the resident size, both
  // in pages, so multiplying by the page size gives bytes; this works on Linux only.
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(LiveServer, ThePageIsSentFromOneBufferNotACopyPerRequest) {
  // 8 << 20 is 8 MiB, served to 16 readers. A copy per response would grow memory by about 128
  // MiB, while the bound below allows only 16 MiB.
  constexpr std::size_t kPageBytes = 8 << 20;
  constexpr int kRequests = 16;
  ServerOptions options = TestOptions();
  options.page_html.assign(kPageBytes, 'p');
  Server server(std::move(options));
  const long before = ResidentBytes();
  // Requests whose answers are not read: each stays on its way.
  net::io_context io;
  std::vector<tcp::socket> readers;
  for (int i = 0; i < kRequests; ++i) {
    tcp::socket& socket = readers.emplace_back(io);
    socket.open(tcp::v4());
    // The 4 KB receive buffer, together with answers that are never read, keeps each response
    // unfinished inside the server.
    socket.set_option(net::socket_base::receive_buffer_size(4096));
    socket.connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), PortOf(server)));
    net::write(socket,
               net::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n")));
  }
  // Every response has begun: its first bytes are there to read.
  for (tcp::socket& socket : readers) {
    char first[16];
    // Reading 16 bytes from each socket confirms that every response has started before memory is
    // measured.
    net::read(socket, net::buffer(first));
  }
  const long grown = ResidentBytes() - before;
  EXPECT_LT(grown, static_cast<long>(2 * kPageBytes))
      << "grew " << grown / 1024 << " KB";
}

}  // namespace
