#include "device_request_queue.h"

#include <list>
#include <unordered_map>

namespace devices {

struct DeviceRequestQueue::State : std::enable_shared_from_this<State> {
  struct Waiting {
    DeviceModelPtr model;
    std::shared_ptr<const Jobs> make;
    std::vector<Job> jobs;  // made once the device reaches the front
    bool made = false;
  };
  std::list<Waiting> waiting;
  std::unordered_map<const DeviceModel*, std::list<Waiting>::iterator> byModel;
  int inFlight = 0;
  bool starting = false;

  void dropFront() {
    byModel.erase(waiting.front().model.get());
    waiting.pop_front();
  }

  // Iterative: a job that ends at once (a cached answer) must not start the next from inside.
  void pump() {
    if (starting) return;
    starting = true;
    while (inFlight < kInFlight && !waiting.empty()) {
      Waiting& front = waiting.front();
      if (!front.made) {
        front.jobs = (*front.make)(front.model);
        front.made = true;
      }
      if (front.jobs.empty()) {
        dropFront();
        continue;
      }
      Job job = std::move(front.jobs.front());
      front.jobs.erase(front.jobs.begin());
      if (front.jobs.empty()) dropFront();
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

void DeviceRequestQueue::add(const std::vector<DeviceModelPtr>& models, Jobs jobs) {
  auto& s = *state_;
  const auto make = std::make_shared<const Jobs>(std::move(jobs));
  s.byModel.reserve(s.byModel.size() + models.size());
  for (const auto& model : models) {
    if (s.byModel.count(model.get())) continue;
    s.waiting.push_back({model, make, {}, false});
    s.byModel.emplace(model.get(), std::prev(s.waiting.end()));
  }
  s.pump();
}

void DeviceRequestQueue::prefer(const DeviceModelPtr& model) {
  auto& s = *state_;
  if (auto it = s.byModel.find(model.get()); it != s.byModel.end())
    s.waiting.splice(s.waiting.begin(), s.waiting, it->second);
}

void DeviceRequestQueue::retain(const std::function<bool(const DeviceModelPtr&)>& keep) {
  auto& s = *state_;
  for (auto it = s.waiting.begin(); it != s.waiting.end();) {
    if (keep(it->model)) {
      ++it;
    } else {
      s.byModel.erase(it->model.get());
      it = s.waiting.erase(it);
    }
  }
}

int DeviceRequestQueue::inFlight() const { return state_->inFlight; }

size_t DeviceRequestQueue::waiting() const { return state_->waiting.size(); }

}  // namespace devices
