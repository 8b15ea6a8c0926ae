#pragma once

#include <string>
#include <vector>

namespace devsim {

// A throw-away CA made at start, and a server certificate it signs for the loopback names.
struct CertificateSet {
  std::string caPem;
  std::string serverCertPem;
  std::string serverKeyPem;
};

// `ipAddresses` and `dnsNames` go into the server certificate's subject alternative names.
CertificateSet makeCertificates(const std::string& commonName,
                                const std::vector<std::string>& ipAddresses,
                                const std::vector<std::string>& dnsNames);

// Writes the CA certificate where the app's config expects it (atomic replace).
void writePem(const std::string& path, const std::string& pem);

}  // namespace devsim
