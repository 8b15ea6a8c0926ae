#include "live/session/live_pipeline.h"

namespace live {

LivePipeline& LivePipeline::shared() {
  static auto* pipeline = new LivePipeline;  // its threads and queues live as long as the process
  return *pipeline;
}

}  // namespace live
