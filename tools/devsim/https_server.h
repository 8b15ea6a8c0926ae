#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

struct HttpRequest {
  std::string method;                          // "GET", "POST", …
  std::string target;                          // as sent, query included
  std::string path;                            // percent-decoded, without the query
  std::map<std::string, std::string> query;    // decoded; '+' reads as a blank, as a form would
  std::map<std::string, std::string> params;   // the route's {name} segments
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const;
};

struct HttpResponse {
  HttpResponse(int s = 200, std::string type = "application/json", std::string b = {})
      : status(s), contentType(std::move(type)), body(std::move(b)) {}

  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::map<std::string, std::string> headers;  // further header fields ("Location")
  int delayMs = 0;                             // the answer leaves this much later
  bool drop = false;                           // the connection closes without an answer
  int trickleMs = 0;                           // the answer leaves one byte every this many ms

  static HttpResponse json(const std::string& body, int status = 200);
  static HttpResponse html(const std::string& body);  // the cloud sends lists as "text/html"
};

// A real HTTP/1.1 server over TLS, with a route table and fault switches per route. The routes
// live in https_server.cpp; TLS and HTTP, which only that side's own file compiles, in
// https_session.cpp.
class HttpsServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpsServer(std::string certPem, std::string keyPem);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // `pattern` is a path whose "{name}" segments match any one segment. Routing the same method
  // and pattern again replaces the handler.
  void route(const std::string& method, const std::string& pattern, Handler handler);
  // Answers of a route come `ms` later.
  void setDelay(const std::string& method, const std::string& pattern, int ms);
  // A route answers with this status, body and type instead of its handler; status 0 clears it.
  void setFailure(const std::string& method, const std::string& pattern, int status,
                  std::string body = {}, std::string contentType = "application/json");
  // A route closes the connection without answering.
  void setDropped(const std::string& method, const std::string& pattern, bool dropped);
  // A route's answers leave one byte every `ms` (0: at once), a peer that never falls silent
  // for long but never finishes either.
  void setTrickle(const std::string& method, const std::string& pattern, int ms);
  // A route's answers from now on wait for sendHeld(), however slow the machine: a reply that
  // must come after others.
  void setHeld(const std::string& method, const std::string& pattern, bool held);
  // Sends the answers held so far.
  void sendHeld();
  // The requests seen so far, oldest first.
  std::vector<HttpRequest> requests() const;

  // Binds and serves; port 0 takes a free one. Returns the port.
  uint16_t start(const std::string& host, uint16_t port);
  void stop();
  uint16_t port() const { return port_; }

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    int delayMs = 0;
    int failStatus = 0;
    std::string failBody;
    std::string failType;
    bool dropped = false;
    int trickleMs = 0;
    bool held = false;
  };
  class Network;
  class Session;

  // Fills the request's path and query from its target.
  static void splitTarget(HttpRequest& request);
  // The answer and the delay to apply, chosen under the lock. An answer of a held route goes
  // when sendHeld() calls `send`; `held` tells the session to wait for that.
  HttpResponse dispatch(HttpRequest& request, int& delayMs, bool& held, std::function<void()> send);
  Route* find(const std::string& method, const std::string& pattern);

  std::unique_ptr<Network> network_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Route> routes_;
  std::vector<HttpRequest> seen_;
  std::vector<std::function<void()>> heldAnswers_;
};

}  // namespace devsim
