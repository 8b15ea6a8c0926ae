/*
 * Searches the network for services of one type through Avahi and reports each resolved address to
 * the main thread. Avahi calls browseCallback for a found service, which opens a resolver;
 * resolveCallback folds its answer into the service's record and posts a copy to the main queue.
 * Both callbacks run on the poll thread with the poll's lock held, so startBrowsing() and stop()
 * take that lock before they touch the shared State. Without a client the public calls do nothing.
 */
#include "onboarding/avahi_service_browser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <chrono>
#include <vector>

#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace onboarding {

// Held by a shared_ptr so that a block waiting on the main queue can tell whether the browser
// still exists. The Avahi handles are raw and have to be freed by hand, in the order the
// destructor keeps.
struct AvahiBrowser::State {
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  ::AvahiServiceBrowser* browser = nullptr;
  struct Pending {
    AvahiServiceResolver* resolver;
    std::chrono::steady_clock::time_point started;
  };
  // Resolvers still waiting for an answer. An entry leaves this list whenever its resolver is
  // freed, otherwise stop() would free it a second time.
  std::vector<Pending> resolvers;
  std::map<QString, ResolvedService> services;  // by instance name, addresses accumulated
  Resolved resolved;                            // guarded by the poll's lock
  // Weak, because a strong reference to itself would keep the State alive forever.
  std::weak_ptr<State> self;

  // Runs only when a browse event arrives, so a resolver can outlive the limit until the next
  // event. The caller must hold the poll's lock, which Avahi does during callbacks.
  void giveUpStaleResolvers() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(resolvers, [&](const Pending& p) {
      if (now - p.started < std::chrono::milliseconds(kResolveTimeoutMs)) return false;
      DLOG("mdns: resolution timed out");
      avahi_service_resolver_free(p.resolver);
      return true;
    });
  }
};

namespace {

void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol protocol,
                     AvahiResolverEvent event, const char* name, const char*, const char*,
                     const char*, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                     AvahiLookupResultFlags, void* userdata) {
  auto* state = static_cast<AvahiBrowser::State*>(userdata);
  // Taken off the list first, since both ways out of this callback free the resolver.
  std::erase_if(state->resolvers, [&](const auto& p) { return p.resolver == resolver; });
  if (event != AVAHI_RESOLVER_FOUND || !address) {
    DLOG("mdns: %s did not resolve", name ? name : "?");
    avahi_service_resolver_free(resolver);
    return;
  }
  char text[AVAHI_ADDRESS_STR_MAX] = {};
  avahi_address_snprint(text, sizeof text, address);
  // Creates the record on the first answer and reuses it afterwards. A service answering over IPv4
  // and then IPv6 is reported twice, the second time with both addresses.
  ResolvedService& service = state->services[QString::fromUtf8(name)];
  service.instanceName = QString::fromUtf8(name);
  service.addresses.push_back({protocol == AVAHI_PROTO_INET ? ResolvedService::Address::Family::IPv4
                               : protocol == AVAHI_PROTO_INET6
                                   ? ResolvedService::Address::Family::IPv6
                                   : ResolvedService::Address::Family::Other,
                               QString::fromUtf8(text), port});
  // Later answers overwrite TXT values under the same key, while addresses are appended.
  for (AvahiStringList* item = txt; item; item = avahi_string_list_get_next(item)) {
    char* key = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) continue;
    // A TXT item without "=" has a key and a null value, which is stored as an empty array. The
    // explicit size keeps zero bytes inside a value.
    service.txt[QString::fromUtf8(key)] = value ? QByteArray(value, qsizetype(size)) : QByteArray();
    avahi_free(key);
    avahi_free(value);
  }
  avahi_service_resolver_free(resolver);
  // Copied for the hop: the poll thread goes on changing its own.
  platform::MainQueue::async([weak = state->self, copy = service] {
    // The browser may have been destroyed while this block was queued; then the result is dropped.
    auto alive = weak.lock();
    if (!alive) return;
    // The callback is copied under the lock and called after it is released, so it may itself call
    // stop() or startBrowsing(), which take the same lock. After stop() the copy is empty and a
    // late result goes nowhere.
    avahi_threaded_poll_lock(alive->poll);
    const ServiceBrowser::Resolved resolved = alive->resolved;
    avahi_threaded_poll_unlock(alive->poll);
    if (resolved) resolved(copy);
  });
}

void browseCallback(::AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                    AvahiLookupResultFlags, void* userdata) {
  auto* state = static_cast<AvahiBrowser::State*>(userdata);
  state->giveUpStaleResolvers();
  if (event == AVAHI_BROWSER_FAILURE) {
    DLOG("mdns: browsing failed: %s", avahi_strerror(avahi_client_errno(state->client)));
    return;
  }
  if (event != AVAHI_BROWSER_NEW) return;
  DLOG("mdns: found %s", name);
  // The resolver is bound to the interface and protocol of this event, so a service seen on two
  // interfaces gets two resolvers.
  AvahiServiceResolver* resolver =
      avahi_service_resolver_new(state->client, interface, protocol, name, type, domain,
                                 AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), resolveCallback, state);
  if (resolver) state->resolvers.push_back({resolver, std::chrono::steady_clock::now()});
}

}  // namespace

// Starts the poll thread last, when poll and client are both in place. If either cannot be made,
// client stays null and the thread is never started.
AvahiBrowser::AvahiBrowser() : state_(std::make_shared<State>()) {
  state_->self = state_;
  state_->poll = avahi_threaded_poll_new();
  if (!state_->poll) return;
  int error = 0;
  state_->client = avahi_client_new(avahi_threaded_poll_get(state_->poll), AvahiClientFlags(0),
                                    nullptr, nullptr, &error);
  if (!state_->client) {
    DLOG("mdns: no Avahi daemon: %s", avahi_strerror(error));
    return;
  }
  avahi_threaded_poll_start(state_->poll);
}

// The order matters: stop() needs a usable lock, the thread must end before the client it serves
// is freed, and the client uses the poll until it is gone itself.
AvahiBrowser::~AvahiBrowser() {
  stop();
  if (state_->poll) avahi_threaded_poll_stop(state_->poll);
  if (state_->client) avahi_client_free(state_->client);
  if (state_->poll) avahi_threaded_poll_free(state_->poll);
}

bool AvahiBrowser::connected() const { return state_->client != nullptr; }

void AvahiBrowser::startBrowsing(const QString& type, Resolved resolved) {
  if (!state_->client) return;
  avahi_threaded_poll_lock(state_->poll);
  // A second call replaces the running search; the old browser is freed before its pointer is
  // overwritten.
  if (state_->browser) avahi_service_browser_free(state_->browser);
  state_->resolved = std::move(resolved);
  state_->browser = avahi_service_browser_new(state_->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                              type.toUtf8().constData(), nullptr,
                                              AvahiLookupFlags(0), browseCallback, state_.get());
  if (!state_->browser)
    DLOG("mdns: cannot browse: %s", avahi_strerror(avahi_client_errno(state_->client)));
  avahi_threaded_poll_unlock(state_->poll);
}

void AvahiBrowser::stop() {
  if (!state_->client) return;
  avahi_threaded_poll_lock(state_->poll);
  if (state_->browser) avahi_service_browser_free(state_->browser);
  state_->browser = nullptr;
  state_->resolved = {};
  // With the lock held no callback is running, so none of these resolvers can be freed on the
  // other thread meanwhile.
  for (const auto& pending : state_->resolvers) avahi_service_resolver_free(pending.resolver);
  state_->resolvers.clear();
  avahi_threaded_poll_unlock(state_->poll);
}

}  // namespace onboarding
