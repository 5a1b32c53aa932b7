/*
 * Test helpers for the updater. appcastWith builds a one-item feed from two version strings, and
 * FeedServer serves whatever body, status, type and Location a test sets on a loopback port.
 * unreachableFeedUrl gives a loopback feed address with no server behind it. RecordingNotices
 * keeps what would have been shown, in order.
 */
#pragma once

// A local feed server and a recording stand-in for the update windows.

#include "platform/updater/update_notices.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <functional>
#include <string>
#include <vector>

namespace update_test {

inline constexpr const char *kFeedPath = "/releases/appcast/appcast-macos.xml";

// The version argument fills sparkle:version, and shortVersion fills the title, shortVersionString
// and description. For example, appcastWith("42", "1.2") gives the title "Lorvo 1.2" and the
// version 42.
inline QByteArray appcastWith(const QByteArray &version, const QByteArray &shortVersion) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="urn:example:appcast-fields">
  <channel>
    <title>Lorvo</title>
    <item>
      <title>Lorvo )" +
         shortVersion + R"(</title>
      <sparkle:version>)" +
         version + R"(</sparkle:version>
      <sparkle:shortVersionString>)" +
         shortVersion + R"(</sparkle:shortVersionString>
      <description><![CDATA[<p>Neu in )" +
         shortVersion + R"(</p>]]></description>
      <link>https://downloads.example.org/lorvo</link>
    </item>
  </channel>
</rss>)";
}

// Serves `body` with `status` at kFeedPath on 127.0.0.1 and counts the requests.
class FeedServer {
public:
  FeedServer() {
    // The handler reads the public fields at each request, so a test may change them between
    // requests. onRequest runs before the response is built, so it can still change them for this
    // request.
    server_.route(kFeedPath, [this]() {
      ++requests;
      if (onRequest) {
        onRequest();
      }
      QHttpServerResponse response(contentType, body,
                                   static_cast<QHttpServerResponder::StatusCode>(status));
      // An empty location sends no Location header.
      if (!location.isEmpty()) {
        response.setHeader("Location", location);
      }
      return response;
    });
    // Listening without a port asks the system for a free one.
    port_ = server_.listen(QHostAddress::LocalHost);
  }
  quint16 port() const { return port_; }
  QUrl feedUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(kFeedPath));
  }

  QByteArray body;
  QByteArray contentType = "application/rss+xml";
  int status = 200;
  QByteArray location;
  int requests = 0;
  // Runs when a request has arrived, before it is answered.
  std::function<void()> onRequest;

private:
  QHttpServer server_;
  quint16 port_ = 0;
};

// A loopback address where nothing listens.
inline QUrl unreachableFeedUrl() {
  // Binds a free loopback port and releases it at once, so the URL names a port nothing listens on
  // unless another program takes it meanwhile.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(kFeedPath));
}

// Each notice appends one line to shown, in call order. offers and reasons keep the details of the
// available and failed notices.
class RecordingNotices : public platform::UpdateNotices {
public:
  void showUpdateAvailable(const platform::UpdateOffer &offer) override {
    shown.push_back("available " + offer.displayVersion.toStdString());
    offers.push_back(offer);
  }
  void showUpToDate(const QString &installed) override {
    shown.push_back("up to date " + installed.toStdString());
  }
  void showCheckFailed(const QString &reason) override {
    shown.push_back("failed");
    reasons.push_back(reason.toStdString());
  }
  std::vector<std::string> shown;
  std::vector<platform::UpdateOffer> offers;
  std::vector<std::string> reasons;
};

} // namespace update_test
