/*
 * Generates a P-256 key and an X.509 certificate signed with that same key, and frees both on
 * destruction. The accessors lend the pointers without giving up ownership, so a caller must not
 * free them or use them after the object is gone.
 */
#pragma once
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace kestrum::testing_http {

// A throw-away certificate for 127.0.0.1 that no authority has signed.
class SelfSigned {
 public:
  SelfSigned() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    // X.509 versions count from zero, so 2 means v3.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject in a self-signed certificate. X509_sign() comes last because the
    // signature covers the fields set before it.
    X509_set_issuer_name(cert_, name);
    X509_sign(cert_, key_, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  SelfSigned(const SelfSigned&) = delete;
  SelfSigned& operator=(const SelfSigned&) = delete;

  X509* certificate() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

}  // namespace kestrum::testing_http
