// Clients of the live server for its tests: a page's WebSocket and plain
// HTTP requests (Boost.Beast), on the loopback address. Every operation
// runs until done or kPatience passes.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace live_test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

constexpr auto kPatience = std::chrono::seconds(10);

// The port of a server's address, "http://127.0.0.1:8420/..." -> 8420.
inline unsigned short PortOf(const std::string& url) {
  const std::size_t colon = url.find(':', url.find("//"));
  return static_cast<unsigned short>(std::stoi(url.substr(colon + 1)));
}

// A text frame as a page sends it (masked), for writing several at once.
inline std::string MaskedTextFrame(const std::string& text) {
  std::string frame = {'\x81'};
  const unsigned char mask[4] = {1, 2, 3, 4};
  if (text.size() < 126) {
    frame += static_cast<char>(0x80 | text.size());
  } else {
    frame += '\xFE';
    frame += static_cast<char>(text.size() >> 8);
    frame += static_cast<char>(text.size() & 0xFF);
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    frame += static_cast<char>(text[i] ^ mask[i % 4]);
  }
  return frame;
}

// A page's connection.
class Page {
 public:
  explicit Page(unsigned short port) : port_(port) {}

  // The handshake's HTTP status: 101 when the server took the upgrade.
  int Open(std::optional<std::string> origin = std::nullopt,
           std::optional<std::string> host = std::nullopt,
           const std::string& target = "/ws") {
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
            ws_.async_handshake(response_, host_header, target,
                                [&](beast::error_code e2) { ec = e2; });
          });
    });
    return response_.result_int();
  }
  const websocket::response_type& Response() const { return response_; }

  void Send(const std::string& text) {
    Run([&] {
      ws_.async_write(net::buffer(text), [](beast::error_code, std::size_t) {});
    });
  }
  // Bytes straight onto the connection: frames made by hand.
  void SendRaw(const std::string& bytes) {
    net::write(Stream().socket(), net::buffer(bytes));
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
  void Sync() {
    const std::string error = ErrorFor(R"({"type":"sync"})");
    if (error.empty()) throw std::runtime_error("the server did not answer");
  }

  // Why the server closed the connection, once a Read has found it closed.
  websocket::close_reason CloseReason() const { return ws_.reason(); }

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

// A plain HTTP request's response (status 0 if none came).
inline http::response<http::string_body> Fetch(unsigned short port,
                                               http::verb method,
                                               const std::string& target) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1");
  http::response<http::string_body> response;
  beast::flat_buffer buffer;
  stream.async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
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
  return response;
}

// Waits, a bounded time, for what `done` asks.
template <class Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace live_test
