/*
 * Builds a throw-away certificate chain in memory with OpenSSL and writes PEM text to disk.
 * makeCertificates creates a self-signed CA and a server certificate signed with the CA's key,
 * taking both through the same steps: a fresh key, an unsigned certificate, its extensions, then
 * the signature. The CA's key is not part of the result, so nothing more can be signed by that CA
 * once the function returns.
 */
#include "certificate_authority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace devsim {
namespace {

// Turns an OpenSSL free function into a stateless unique_ptr deleter, so the handles below are
// also released when checkSsl throws.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void checkSsl(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

KeyPtr makeKey() {
  KeyPtr key(EVP_EC_gen("prime256v1"));
  checkSsl(key != nullptr, "key generation");
  return key;
}

// The context tells OpenSSL which certificates a value refers to: "hash" is computed from the key
// of cert, while "keyid:always" copies the subject key identifier of issuer, which must already
// have one.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  checkSsl(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so the local extension is freed right after; -1 appends it.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr makeCert(EVP_PKEY* key, const std::string& cn, X509* issuer, long serial) {
  CertPtr cert(X509_new());
  checkSsl(cert != nullptr, "x509");
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, so a peer whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer, which makes it the root.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string pemOf(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  checkSsl(PEM_write_bio_X509(bio.get(), cert) == 1, "pem");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The data pointer belongs to the BIO, so the bytes are copied before it is freed.
  return std::string(data, static_cast<size_t>(n));
}

std::string pemOf(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  checkSsl(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
           "pem key");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

}  // namespace

CertificateSet makeCertificates(const std::string& commonName,
                                const std::vector<std::string>& ipAddresses,
                                const std::vector<std::string>& dnsNames) {
  KeyPtr caKey = makeKey();
  CertPtr ca = makeCert(caKey.get(), commonName + " CA", nullptr, 1);
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // The signature covers the extensions, so it has to come after the last of them.
  checkSsl(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "sign ca");

  KeyPtr key = makeKey();
  CertPtr cert = makeCert(key.get(), commonName, ca.get(), 2);
  // IP addresses a and b with the DNS name c give "IP:a,IP:b,DNS:c".
  std::string san;
  for (const auto& ip : ipAddresses) san += (san.empty() ? "IP:" : ",IP:") + ip;
  for (const auto& dns : dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + dns;
  addExtension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  if (!san.empty()) addExtension(cert.get(), ca.get(), NID_subject_alt_name, san);
  addExtension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  checkSsl(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "sign server");

  return {pemOf(ca.get()), pemOf(cert.get()), pemOf(key.get())};
}

void writePem(const std::string& path, const std::string& pem) {
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  // The temporary file sits beside the target, so the rename stays on one filesystem and readers
  // see either the old file or the new one.
  const std::filesystem::path temp = target.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << pem;
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, target);
}

}  // namespace devsim
