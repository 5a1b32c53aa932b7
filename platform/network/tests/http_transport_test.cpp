// The transport as users' networks need it: proxies from the environment (a real tinyproxy),
// a name whose first address drops connection attempts, and failure texts in the interface's
// language that say what to check.
#include "platform/network/http_transport.h"
#include "platform/network/network_language.h"
#include "platform/network/raw_http_peer.h"
#include "platform/network/test_certificate.h"
#include "platform/network/transport_overrides.h"

#include "testing/event_loop.h"
#include "testing/run_task_within.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;

HttpRequest get(const QString &url) {
  return HttpRequest{"GET", url, {}, std::nullopt};
}

RawHttpResponse send(const QString &url, std::chrono::milliseconds timeout = 30s) {
  return runTask(sendHttpRequest(QUrl(url), get(url), timeout, RequestDeadline(60s)));
}

std::string failureOf(const QString &url, std::chrono::milliseconds timeout = 30s) {
  try {
    send(url, timeout);
  } catch (const NetworkError &error) {
    return error.what();
  }
  return "(answered)";
}

// Sets environment variables (and clears the proxy ones) while it lives.
class ScopedEnvironment {
public:
  explicit ScopedEnvironment(const std::map<QByteArray, QByteArray> &values) {
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      saved_.emplace(name, qgetenv(name));
      qunsetenv(name);
    }
    for (const auto &[name, value] : values) {
      qputenv(name.constData(), value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto &[name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name.constData());
      } else {
        qputenv(name.constData(), value);
      }
    }
  }

private:
  std::map<QByteArray, QByteArray> saved_;
};

// A free port on 127.0.0.1 at the time of asking.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// tinyproxy on a loopback port of its own, with its own configuration and log.
class TinyProxy {
public:
  // `extra` lines are added to the configuration (BasicAuth, Allow, ...).
  explicit TinyProxy(const QByteArray &extra = {}) : port_(freePort()) {
    const QString config = folder_.filePath("tinyproxy.conf");
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write("Port " + QByteArray::number(port_) +
               "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogLevel Connect\nLogFile \"" +
               folder_.filePath("log").toUtf8() + "\"\nPidFile \"" +
               folder_.filePath("pid").toUtf8() + "\"\n" + extra + "\n");
    file.close();
    process_.start("tinyproxy", {"-d", "-c", config});
    started_ = process_.waitForStarted() && testing_support::waitUntil([this] {
                 QTcpSocket probe;
                 probe.connectToHost(QHostAddress::LocalHost, port_);
                 return probe.waitForConnected(100);
               });
  }
  ~TinyProxy() {
    process_.terminate();
    process_.waitForFinished();
  }

  bool started() const { return started_; }
  QByteArray address(const QByteArray &credentials = {}) const {
    return "http://" + (credentials.isEmpty() ? QByteArray() : credentials + "@") +
           "127.0.0.1:" + QByteArray::number(port_);
  }
  QString shownAs() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // What tinyproxy logged: one line per request it took ("Connect (file descriptor ...)").
  QByteArray log() const {
    QFile file(folder_.filePath("log"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }
  int requestsTaken() const { return log().count("Request (file descriptor"); }

private:
  QTemporaryDir folder_;
  quint16 port_;
  QProcess process_;
  bool started_ = false;
};

// Only the variables of each case name a proxy; https goes through a CONNECT tunnel, http as a
// forwarded request, and no_proxy sends a host direct.
TEST(HttpTransport, TakesTheProxyFromTheEnvironmentAsLinuxProgramsDo) {
  TinyProxy proxy;
  ASSERT_TRUE(proxy.started()) << "tinyproxy did not start";
  const QByteArray address = proxy.address();
  const ScopedTransportOverrides trusted({QByteArray(test::kTestCertificate), {}});
  const struct {
    const char *name;
    bool https;
    std::map<QByteArray, QByteArray> environment;
    bool throughProxy;
  } cases[] = {
      {"https, only https_proxy", true, {{"https_proxy", address}}, true},
      {"https, only HTTPS_PROXY", true, {{"HTTPS_PROXY", address}}, true},
      {"https, only all_proxy", true, {{"all_proxy", address}}, true},
      {"https, only ALL_PROXY", true, {{"ALL_PROXY", address}}, true},
      {"https, only http_proxy (for http only)", true, {{"http_proxy", address}}, false},
      {"http, only http_proxy", false, {{"http_proxy", address}}, true},
      {"http, only HTTP_PROXY", false, {{"HTTP_PROXY", address}}, true},
      {"http, only https_proxy (for https only)", false, {{"https_proxy", address}}, false},
      {"https, no_proxy names the host",
       true,
       {{"https_proxy", address}, {"no_proxy", "example.test,localhost"}},
       false},
      {"https, NO_PROXY names the host",
       true,
       {{"all_proxy", address}, {"NO_PROXY", ".example.test, localhost"}},
       false},
      {"https, no_proxy names another host",
       true,
       {{"https_proxy", address}, {"no_proxy", "example.test"}},
       true},
      {"https, no_proxy is *", true, {{"https_proxy", address}, {"no_proxy", "*"}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment environment(c.environment);
    test::RawHttpPeer peer({test::RawHttpPeer::kOk},
                           c.https ? std::optional(test::testServerTls()) : std::nullopt);
    const int before = proxy.requestsTaken();
    const QString url = QString::fromStdString(peer.baseUrl()).replace("127.0.0.1", "localhost") +
                        QStringLiteral("/endpoint");
    try {
      EXPECT_EQ(send(url).body, "ok");
    } catch (const NetworkError &error) {
      ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(peer.requests().size(), 1u);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return proxy.requestsTaken() == before + (c.throughProxy ? 1 : 0); }, 5s))
        << proxy.log().toStdString();
    if (c.throughProxy && !c.https) {
      EXPECT_TRUE(peer.requests().back().contains("\r\nVia: ")) << "not forwarded by the proxy";
    }
  }
}

// A proxy that wants credentials, or refuses the destination, says so and names itself; the
// password never shows. Given the right user name and password, the proxy lets the request pass.
TEST(HttpTransport, AProxyThatRefusesOrWantsCredentialsIsNamed) {
  TinyProxy guarded("BasicAuth anna s3cret-pass");
  ASSERT_TRUE(guarded.started());
  // Clients from 127.0.0.1 are not on its list: tinyproxy answers 403.
  TinyProxy refusing("Allow 192.0.2.0/24");
  ASSERT_TRUE(refusing.started());
  const ScopedTransportOverrides trusted({QByteArray(test::kTestCertificate), {}});
  test::RawHttpPeer peer({test::RawHttpPeer::kOk}, test::testServerTls());
  const QString url =
      QString::fromStdString(peer.baseUrl()).replace("127.0.0.1", "localhost") + "/endpoint";
  const struct {
    const char *name;
    QByteArray variable;
    QByteArray proxy;
    std::string failure;
  } cases[] = {
      {"no credentials", "https_proxy", guarded.address(),
       "Network error: the proxy " + guarded.shownAs().toStdString() +
           " asks for a user name and password. Check the proxy setting (https_proxy)."},
      {"wrong credentials", "all_proxy", guarded.address("anna:wrong-pass"),
       "Network error: the proxy " + guarded.shownAs().toStdString() +
           " refused its user name and password. Check the proxy setting (all_proxy)."},
      {"refused", "https_proxy", refusing.address(),
       "Network error: the proxy " + refusing.shownAs().toStdString() +
           " refused the connection "
           "to localhost:" +
           std::to_string(QUrl(url).port()) +
           " (HTTP 403). Check the proxy setting (https_proxy)."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment environment({{c.variable, c.proxy}});
    EXPECT_EQ(failureOf(url), c.failure);
  }
  EXPECT_TRUE(peer.requests().empty());
  const ScopedEnvironment environment({{"https_proxy", guarded.address("anna:s3cret-pass")}});
  EXPECT_EQ(send(url).body, "ok");
}

// A listener with a full accept queue: the kernel drops every further connection attempt, as a
// black-holed route does.
class BlackHole {
public:
  BlackHole(int family, quint16 port) : listener_(::socket(family, SOCK_STREAM, 0)) {
    int one = 1;
    if (family == AF_INET6) {
      ::setsockopt(listener_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
      address.sin6_port = htons(port);
      bound_ = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
      address.sin_port = htons(port);
      bound_ = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    bound_ = bound_ && ::listen(listener_, 0) == 0;
    // One connection fills a backlog of 0; later attempts get no answer.
    for (int i = 0; i < 2 && bound_; ++i) {
      QTcpSocket *filler = new QTcpSocket;
      filler->connectToHost(family == AF_INET6 ? QHostAddress::LocalHostIPv6
                                               : QHostAddress(QStringLiteral("127.0.0.2")),
                            port);
      fillers_.emplace_back(filler);
    }
  }
  ~BlackHole() { ::close(listener_); }
  bool ready() const { return bound_; }

private:
  int listener_;
  bool bound_ = false;
  std::vector<std::unique_ptr<QTcpSocket>> fillers_;
};

// A name whose first address drops connection attempts and whose second one answers, of the
// other family and of the same one: the request is answered well within its one second of idle
// time; with only the black-holed address it is not.
TEST(HttpTransport, ANameWhoseFirstAddressIsBlackHoledIsAnsweredFromItsSecond) {
  const struct {
    const char *name;
    int family;
    const char *hole;
  } cases[] = {
      {"IPv6 then IPv4", AF_INET6, "[::1]"},
      {"two IPv4", AF_INET, "127.0.0.2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    test::RawHttpPeer peer({test::RawHttpPeer::kOk});
    const quint16 port = QUrl(QString::fromStdString(peer.baseUrl())).port();
    BlackHole hole(c.family, port);
    ASSERT_TRUE(hole.ready());
    testing_support::drainEvents();
    const QString url = QStringLiteral("http://dual.test:%1/endpoint").arg(port);
    const std::string resolve = "dual.test:" + std::to_string(port) + ":" + c.hole;
    {
      const ScopedTransportOverrides onlyTheHole({std::nullopt, {resolve}});
      EXPECT_EQ(failureOf(url, 1s), "Request timed out after 1000 ms")
          << "the address is not black-holed";
    }
    const ScopedTransportOverrides resolveBoth({std::nullopt, {resolve + ",127.0.0.1"}});
    try {
      EXPECT_EQ(send(url, 1s).body, "ok");
    } catch (const NetworkError &error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// The only address of a name answers its connection attempts late, as over a slow link: its
// accept queue is full until the server starts taking connections 1.5 s on, so the kernel drops
// the first attempts and a retransmitted one gets through. The connection is waited for.
TEST(HttpTransport, AnOnlyAddressThatAnswersLateIsWaitedFor) {
  QTcpServer server;
  server.setListenBacklogSize(0);
  ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  server.pauseAccepting();
  QTcpSocket filler;
  filler.connectToHost(server.serverAddress(), server.serverPort());
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return filler.state() == QAbstractSocket::ConnectedState; }, 5s));
  int accepted = 0;
  QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
    while (QTcpSocket *socket = server.nextPendingConnection()) {
      ++accepted;
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (socket->readAll().contains("\r\n\r\n")) {
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }
      });
    }
  });
  QTimer::singleShot(1500ms, &server, [&] { server.resumeAccepting(); });
  const QString url = QStringLiteral("http://slow.test:%1/").arg(server.serverPort());
  const ScopedTransportOverrides resolve(
      {std::nullopt, {"slow.test:" + std::to_string(server.serverPort()) + ":127.0.0.2"}});
  try {
    EXPECT_EQ(send(url, 30s).body, "ok");
  } catch (const NetworkError &error) {
    ADD_FAILURE() << error.what();
  }
  EXPECT_EQ(accepted, 2) << "the filler and the request";
}

// Every request names Lorvo and its version.
TEST(HttpTransport, EveryRequestSaysItIsLorvo) {
  test::RawHttpPeer peer({test::RawHttpPeer::kOk, test::RawHttpPeer::kOk});
  send(peer.url());
  runTask(sendHttpRequest(QUrl(peer.url()), HttpRequest{"POST", peer.url(), {}, "{}"}, 30s,
                          RequestDeadline(60s)));
  ASSERT_EQ(peer.requests().size(), 2u);
  for (const QByteArray &request : peer.requests()) {
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Lorvo/" LORVO_VERSION " (Linux)\r\n"))
        << request.toStdString();
  }
}

// The texts about the connection follow the interface's language and say what to check.
TEST(HttpTransport, FailureTextsSpeakTheInterfacesLanguageAndSayWhatToCheck) {
  const quint16 closed = freePort();
  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed);
  const QString unknown = QStringLiteral("https://no-such-host.invalid/");
  const struct {
    const char *language;
    QString url;
    std::string failure;
  } cases[] = {
      {"en", refused,
       "Network error: no connection to 127.0.0.1:" + std::to_string(closed) +
           ". Check your internet connection and the server address."},
      {"de", refused,
       "Netzwerkfehler: Keine Verbindung zu 127.0.0.1:" + std::to_string(closed) +
           ". Prüfe die Internetverbindung und die Serveradresse."},
      {"en", unknown,
       "Network error: the server no-such-host.invalid was not found. Check your internet "
       "connection and the server address."},
      {"de", unknown,
       "Netzwerkfehler: Der Server no-such-host.invalid wurde nicht gefunden. Prüfe die "
       "Internetverbindung und die Serveradresse."},
  };
  const ScopedEnvironment noProxy({});
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.url.toStdString());
    setNetworkLanguage(QString::fromLatin1(c.language));
    EXPECT_EQ(failureOf(c.url), c.failure);
  }
  setNetworkLanguage(u"en");
}

} // namespace
} // namespace platform
