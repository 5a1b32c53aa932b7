#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace platform::test {

// A self-signed certificate for localhost and 127.0.0.1, valid until 2126, and its key.
inline constexpr const char *kTestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBmzCCAUGgAwIBAgIUWCJCmwevDrutAA0m9zie1Q6/l7QwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNTE5MzQ0NVoYDzIxMjYxMTIx
MTkzNDQ1WjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATTh5vVYYn17rr37oOYDsGVl4vzJbbI0j3f+ZD+5nQP83a+Ej6xpa1X
HcSiiBsUtRtlvo7OPDInnUUWr7NlHj4co28wbTAdBgNVHQ4EFgQUK6j9m+TXen7O
QkT4pL8CHB0/NvowHwYDVR0jBBgwFoAUK6j9m+TXen7OQkT4pL8CHB0/NvowDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARgglsb2NhbGhvc3SHBH8AAAEwCgYIKoZI
zj0EAwIDSAAwRQIhAIGkgL/DbTciNudNXMl6027wVxCVm+E/+7uKF0gxEh1EAiAK
It0BVoHgP8U8ElvW853FzRPuO7gUqYsOYBuiWjKPXw==
-----END CERTIFICATE-----
)";
inline constexpr const char *kTestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgvxXqaEuVAor1I2Vh
IDtmmPy1lshhmyczXe+RiWZB8ZyhRANCAATTh5vVYYn17rr37oOYDsGVl4vzJbbI
0j3f+ZD+5nQP83a+Ej6xpa1XHcSiiBsUtRtlvo7OPDInnUUWr7NlHj4c
-----END PRIVATE KEY-----
)";

// The server side of the test certificate.
inline QSslConfiguration testServerTls() {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(QByteArray(kTestCertificate)));
  tls.setPrivateKey(QSslKey(QByteArray(kTestKey), QSsl::Ec));
  return tls;
}

} // namespace platform::test
