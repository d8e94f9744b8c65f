// The live flight's server: serves the live page on one port and talks to
// each open page over a WebSocket (messages: flight_host/live/messages.h).
//
// The first page to connect flies (the pilot); the others watch, and any of
// them can take over. The network runs on a thread of the server's own; the
// simulation thread, and only it, calls the member functions below, none of
// which waits on the network: a slow page drops the states it has no time
// for, a page that sends too much or too fast is refused, a page that
// leaves its messages unread is closed, and a page that goes away
// mid-message is simply gone.
//
// What the server answers:
//   GET /                    the live page (ServerOptions::page_html), with
//                            any query (the page reads its token there)
//   GET /sounds/<name>       a WAV of ServerOptions::sounds, by its name there;
//                            no file is ever read from disk
//   GET /ws with an upgrade  a WebSocket session, from the server's own page
//                            only: its Origin must be http://<Host>, with Host
//                            an IP address or localhost and the server's
//                            port (else 403), so that no page of another
//                            site, and no name rebound to this machine, flies;
//                            off loopback, only with the server's token
//                            (/ws?token=..., else 403)
//   anything else            404 (405 for methods other than GET and HEAD)
// Every response forbids other sites to frame it. Beyond max_connections
// open connections a request is answered 503, and beyond max_pages open
// pages a WebSocket is closed at once with code 1013 and the reason "the
// flight is full".
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "flight_host/live/messages.h"

namespace flight_host::live {

constexpr unsigned short kDefaultPort = 8420;

struct ServerOptions {
  // --listen. Off loopback, a page flies only with the random token in the
  // server's Url().
  std::string address = "127.0.0.1";
  unsigned short port = kDefaultPort;  // --port; 0 takes any free port
  // The live page, served at "/", and the sounds: each response is sent
  // from these buffers, never a copy.
  std::string page_html;
  std::map<std::string, std::string> sounds;  // file name -> WAV bytes
  // Messages per second a page may send, and how many at once beyond that;
  // the excess is dropped with one error per burst.
  double max_messages_per_second = 300.0;
  double max_message_burst = 300.0;
  // Connections open at once (pages, their sounds, anything else), and
  // pages on a WebSocket among them. The process's limit of open files may
  // lower the first: what the flight needs to end is kept free.
  int max_connections = 48;
  int max_pages = 32;
  std::FILE* log = stderr;  // warnings; null for none
};

// The address cannot be listened on: "127.0.0.1:8420: address in use".
class BindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Server {
 public:
  // Binds, listens and starts the network thread. Throws BindError, before
  // anything flies, if the address is not one of this machine's or the
  // port is taken.
  explicit Server(ServerOptions options);
  // Closes every session and the listener, and joins the network thread.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The page's address, with the port actually bound and, off loopback,
  // the token: "http://127.0.0.1:8420/", "http://192.0.2.7:8420/?token=..".
  std::string Url() const;
  // Connections served at once: max_connections, or fewer if the process
  // may not open that many files.
  int ConnectionLimit() const;

  // The flight's definitions (a "flight" message): sent now to every page,
  // and first to every page that connects later. Setting it again (a
  // restart) forgets the events sent before.
  void SetFlight(std::string json);
  // The latest state (a "state" message) for every page. A page still
  // sending an earlier state gets only the newest one when it is ready.
  void Publish(std::shared_ptr<const std::string> json);
  // An event ("mark", "ended"): queued for every page, never dropped, and
  // replayed to pages that connect later (until the next SetFlight). A page
  // that lets a few hundred kilobytes pile up unread is closed.
  void Send(const std::string& json);

  // The pilot's inputs, in order, since the last call; watchers' flight
  // inputs never appear (they get an error), nor does take_over.
  std::vector<PilotInput> TakeInputs();
  // False while no page flies: the flight waits for one.
  bool HasPilot() const;
  // Pages connected, pilot included.
  int Sessions() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Whether `address` is a loopback address ("127.0.0.1", "::1", "localhost").
bool IsLoopback(const std::string& address);

}  // namespace flight_host::live
