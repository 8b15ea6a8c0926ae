#include "world.h"

#include "platform/config.h"

namespace devsim {

World::World(Options options) : options_(std::move(options)) {
  if (options_.caFile.empty()) options_.caFile = platform::Config::get().cloudCaFile;
  certificates_ = makeCertificates("devsim", {"127.0.0.1"}, {"localhost"});
  cloud_ = std::make_unique<HttpsServer>(certificates_.serverCertPem, certificates_.serverKeyPem);
  relay_ = std::make_unique<RelayServer>(devices_);
}

World::~World() { stop(); }

void World::start() {
  writePem(options_.caFile, certificates_.caPem);
  options_.cloudPort = cloud_->start(options_.cloudHost, options_.cloudPort);
  options_.relayPort = relay_->start(options_.relayHost, options_.relayPort);
}

void World::stop() {
  relay_->stop();
  cloud_->stop();
}

std::string World::cloudBaseUrl() const {
  return "https://" + options_.cloudHost + ":" + std::to_string(options_.cloudPort) + "/v1/api/";
}

void World::applyToConfig() const {
  auto values = platform::Config::get();
  values.cloudBaseUrl = cloudBaseUrl();
  values.cloudCaFile = options_.caFile;
  values.relay = {options_.relayHost, options_.relayPort};
  platform::Config::set(values);
}

}  // namespace devsim
