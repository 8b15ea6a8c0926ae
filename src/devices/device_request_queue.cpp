#include "device_request_queue.h"

#include <list>
#include <unordered_map>

namespace devices {

struct DeviceRequestQueue::State : std::enable_shared_from_this<State> {
  struct Waiting {
    DeviceModelPtr model;
    Job job;
  };
  std::list<Waiting> waiting;
  std::unordered_multimap<const DeviceModel*, std::list<Waiting>::iterator> byModel;
  int inFlight = 0;
  bool starting = false;

  // Iterative: a job that ends at once (a cached answer) must not start the next from inside.
  void pump() {
    if (starting) return;
    starting = true;
    while (inFlight < kInFlight && !waiting.empty()) {
      const auto front = waiting.begin();
      auto [first, last] = byModel.equal_range(front->model.get());
      for (auto it = first; it != last; ++it) {
        if (it->second == front) {
          byModel.erase(it);
          break;
        }
      }
      Job job = std::move(front->job);
      waiting.pop_front();
      ++inFlight;
      job([weak = weak_from_this(), ended = std::make_shared<bool>(false)] {
        if (*ended) return;
        *ended = true;
        if (auto self = weak.lock()) {
          --self->inFlight;
          self->pump();
        }
      });
    }
    starting = false;
  }
};

DeviceRequestQueue::DeviceRequestQueue() : state_(std::make_shared<State>()) {}

DeviceRequestQueue::~DeviceRequestQueue() = default;

void DeviceRequestQueue::add(const DeviceModelPtr& model, Job job) {
  auto& s = *state_;
  s.waiting.push_back({model, std::move(job)});
  s.byModel.emplace(model.get(), std::prev(s.waiting.end()));
  s.pump();
}

void DeviceRequestQueue::prefer(const DeviceModelPtr& model) {
  auto& s = *state_;
  auto [first, last] = s.byModel.equal_range(model.get());
  for (auto it = first; it != last; ++it)
    s.waiting.splice(s.waiting.begin(), s.waiting, it->second);
}

void DeviceRequestQueue::retain(const std::function<bool(const DeviceModelPtr&)>& keep) {
  auto& s = *state_;
  s.byModel.clear();
  for (auto it = s.waiting.begin(); it != s.waiting.end();) {
    if (keep(it->model)) {
      s.byModel.emplace(it->model.get(), it);
      ++it;
    } else {
      it = s.waiting.erase(it);
    }
  }
}

int DeviceRequestQueue::inFlight() const { return state_->inFlight; }

size_t DeviceRequestQueue::waiting() const { return state_->waiting.size(); }

}  // namespace devices
