/*
 * Matches requests against a table of routes and picks the answer: the route's handler, its set
 * failure, a drop, or a 404. Tests add routes and flip their switches from outside while sessions
 * call dispatch(), so the table, the request log and the held answers share one mutex. Handlers
 * and held callbacks run with that mutex released. A switch acts on a route that already exists;
 * for an unknown method and pattern it does nothing, so route() has to come first.
 */
#include "https_server.h"

#include <cctype>
#include <iostream>
#include <sstream>

namespace devsim {

namespace {

// Empty parts are dropped, so "/a//b/" and "/a/b" give the same two segments.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// A "%" without two hex digits after it stays as it is: "%41" becomes "A", while "%4" and "%zz"
// pass unchanged.
std::string percentDecode(const std::string& in, bool plusIsBlank) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (in[i] == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += in[i];
    }
  }
  return out;
}

// The path's segments as sent, each decoded on its own: an escaped "/" stays inside its
// segment.
std::vector<std::string> targetSegments(const std::string& target) {
  // Splitting comes before decoding, so "/a%2Fb" is the single segment "a/b". Without a "?",
  // find() gives npos and substr() takes the whole target.
  std::vector<std::string> parts = splitPath(target.substr(0, target.find('?')));
  for (auto& part : parts) part = percentDecode(part, false);
  return parts;
}

}  // namespace

std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse HttpResponse::json(const std::string& body, int status) {
  return {status, "application/json", body};
}

HttpResponse HttpResponse::html(const std::string& body) { return {200, "text/html", body}; }

void HttpsServer::splitTarget(HttpRequest& request) {
  const auto q = request.target.find('?');
  request.path = percentDecode(request.target.substr(0, q), false);
  if (q == std::string::npos) return;
  std::stringstream in(request.target.substr(q + 1));
  std::string pair;
  while (std::getline(in, pair, '&')) {
    const auto eq = pair.find('=');
    // Only the first "=" separates, so "a=b=c" gives "b=c". A name without "=" gets an empty
    // value, and a repeated name keeps its last one.
    request.query[percentDecode(pair.substr(0, eq), true)] =
        eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
  }
}

void HttpsServer::route(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) {
    // Only the handler changes; a delay, failure or other switch set on the route stays in force.
    r->handler = std::move(handler);  // a later route takes over (tests replace the world's)
    return;
  }
  routes_.push_back({method, splitPath(pattern), std::move(handler), 0, 0, {}, {}, false});
}

// Callers hold mutex_ and use the pointer only under it, as a new route may move the vector's
// elements. Patterns compare literally: "/a/{id}" and "/a/{name}" are two routes.
HttpsServer::Route* HttpsServer::find(const std::string& method, const std::string& pattern) {
  const auto segments = splitPath(pattern);
  for (auto& r : routes_)
    if (r.method == method && r.segments == segments) return &r;
  return nullptr;
}

void HttpsServer::setDelay(const std::string& method, const std::string& pattern, int ms) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) r->delayMs = ms;
}

void HttpsServer::setFailure(const std::string& method, const std::string& pattern, int status,
                             std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) {
    r->failStatus = status;
    r->failBody = std::move(body);
    r->failType = std::move(contentType);
  }
}

void HttpsServer::setDropped(const std::string& method, const std::string& pattern, bool dropped) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) r->dropped = dropped;
}

void HttpsServer::setTrickle(const std::string& method, const std::string& pattern, int ms) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) r->trickleMs = ms;
}

void HttpsServer::setHeld(const std::string& method, const std::string& pattern, bool held) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) r->held = held;
}

void HttpsServer::sendHeld() {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mutex_);
    // Taking the list out empties it, so each answer is sent once, and the callbacks then run
    // without the lock.
    answers.swap(heldAnswers_);
  }
  for (const auto& send : answers) send();
}

std::vector<HttpRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

// The first matching route in order of registration wins: "/a/{id}" added before "/a/list" also
// catches "/a/list". The request is logged with its params filled in, whatever the answer turns
// out to be.
HttpResponse HttpsServer::dispatch(HttpRequest& request, int& delayMs, bool& held,
                                   std::function<void()> send) {
  Handler handler;
  int trickleMs = 0;
  {
    std::lock_guard lock(mutex_);
    const auto parts = targetSegments(request.target);
    for (const auto& r : routes_) {
      if (r.method != request.method || r.segments.size() != parts.size()) continue;
      std::map<std::string, std::string> params;
      bool match = true;
      for (size_t i = 0; i < parts.size() && match; ++i) {
        const auto& seg = r.segments[i];
        // "{}" is too short to be a parameter and matches only as literal text; "{id}" stores the
        // segment under "id".
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
          params[seg.substr(1, seg.size() - 2)] = parts[i];
        } else {
          match = seg == parts[i];
        }
      }
      if (!match) continue;
      request.params = std::move(params);
      delayMs = r.delayMs;
      seen_.push_back(request);
      // Checked before the hold, so a dropped request is never parked for sendHeld(). Its delay is
      // already set and applies to the closing.
      if (r.dropped) {
        HttpResponse dropped;
        dropped.drop = true;
        return dropped;
      }
      held = r.held;
      if (held) heldAnswers_.push_back(std::move(send));
      trickleMs = r.trickleMs;
      // Comes after the hold and the trickle, so a set failure can be held back or trickled like a
      // handler's answer.
      if (r.failStatus) {
        HttpResponse failure{r.failStatus, r.failType, r.failBody};
        failure.trickleMs = trickleMs;
        return failure;
      }
      // A copy, so the handler runs unlocked: it may call route() or a switch itself, and
      // replacing the route meanwhile does not disturb it.
      handler = r.handler;
      break;
    }
    if (!handler) {
      seen_.push_back(request);
      return HttpResponse::json(R"({"message":"not found"})", 404);
    }
  }
  try {
    HttpResponse answer = handler(request);
    // The route's setting overrides the handler's own only when it is not 0.
    if (trickleMs) answer.trickleMs = trickleMs;
    return answer;
  } catch (const std::exception& e) {
    std::cerr << "devsim: handler for " << request.path << " threw " << e.what() << "\n";
    return HttpResponse::json(R"({"message":"server error"})", 500);
  }
}

}  // namespace devsim
