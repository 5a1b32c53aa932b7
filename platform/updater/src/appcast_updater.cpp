/*
 * Checks an appcast feed for a release newer than the running build and reports through
 * UpdateNotices. check() reads the package info, fetches with fetchFeed, parses the feed and
 * compares the newest item with the build number. backgroundCheck and checkForUpdates turn its
 * result or failure into a notice and record it with finish. Each coroutine holds a copy of
 * alive_, which the destructor clears, so code after a suspension can tell the updater is gone.
 */
#include "platform/updater/appcast_updater.h"

#include "platform/network/http_redirects.h"
#include "platform/network/request_failures.h"

#include "runtime/next_turn.h"
#include "runtime/tasks.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <stdexcept>

namespace platform {

Q_LOGGING_CATEGORY(lcUpdater, "lorvo.platform.updater")

namespace {

// Redirects a fetch of the feed follows at most.
constexpr int kMaxFeedRedirects = 5;
// Used both by the redirect rule's refusal message and by the redirectRefused mapping below, so
// both report alike.
constexpr const char *kRedirectNotHttps =
    "the update feed redirected to an address that is not https";

// The failure of a fetch that got no reply, said of the feed.
std::string feedFailure(const NetworkError &error, AppcastFeedTimes times) {
  switch (error.kind()) {
  case NetworkFailure::replyTooLarge:
    return "the update feed is larger than 1 MiB";
  case NetworkFailure::replyHeadTooLarge:
    return "the head of the update feed's reply is larger than " +
           std::to_string(ReplyLimits{}.maxHeadBytes / 1024) + " KiB";
  case NetworkFailure::deadline:
    // Milliseconds divided by 1000.0: 60000 ms reads "60 s" and 1500 ms reads "1.5 s".
    return "the update feed did not arrive within " +
           QString::number(times.deadline.count() / 1000.0).toStdString() + " s";
  case NetworkFailure::redirectNotFollowed:
    return "the update feed redirected to an address that is not followed";
  case NetworkFailure::tooManyRedirects:
    return "the update feed redirected too many times";
  case NetworkFailure::redirectRefused:
    return kRedirectNotHttps;
  default:
    return std::string("the update feed cannot be reached: ") + error.what();
  }
}

} // namespace

bool isAcceptableFeedUrl(const QUrl &url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") {
    return true;
  }
  if (scheme != "http") {
    return false;
  }
  const QString host = url.host().toLower();
  if (host == "localhost") {
    return true;
  }
  // Other names do not parse as addresses, so the null check refuses them without any name lookup.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

AppcastUpdater::AppcastUpdater(std::shared_ptr<PackageInfoPlatform> packageInfo,
                               std::shared_ptr<UpdateNotices> notices, AppcastFeedTimes times)
    : packageInfo_(std::move(packageInfo)), notices_(std::move(notices)), times_(times) {}

AppcastUpdater::~AppcastUpdater() {
  *alive_ = false;
}

// The address is checked and stored only after runtime::nextTurn; if the updater was destroyed in
// the meantime, the task ends quietly.
QCoro::Task<> AppcastUpdater::setFeedUrl(QUrl url) {
  std::shared_ptr<bool> alive = alive_;
  co_await runtime::nextTurn();
  if (!*alive) {
    co_return;
  }
  if (!isAcceptableFeedUrl(url)) {
    // RemoveUserInfo keeps any user name or password out of the message.
    throw std::invalid_argument("the update feed must be an https address (http only for "
                                "loopback hosts): " +
                                url.toString(QUrl::RemoveUserInfo).toStdString());
  }
  feedUrl_ = std::move(url);
  co_return;
}

QCoro::Task<> AppcastUpdater::setScheduledCheckInterval(std::chrono::seconds interval) {
  std::shared_ptr<bool> alive = alive_;
  co_await runtime::nextTurn();
  if (!*alive) {
    co_return;
  }
  if (interval < kMinimumCheckInterval) {
    throw std::invalid_argument("scheduled update checks run at most once an hour");
  }
  schedule_.cancel();
  // The timer is tied to lifetime_. Each tick goes through checkForUpdatesInBackground, so a tick
  // that comes during a running check is dropped.
  schedule_ = runtime::Clock::current().repeating(
      std::chrono::duration_cast<runtime::Clock::Duration>(interval), lifetime_,
      [this] { runtime::fireAndForget(checkForUpdatesInBackground(), "checking for updates"); });
  co_return;
}

QCoro::Task<> AppcastUpdater::checkForUpdatesInBackground() {
  std::shared_ptr<bool> alive = alive_;
  co_await runtime::nextTurn();
  // A request made while any check runs is dropped, not queued.
  if (*alive && !checking_) {
    // Runs by itself; its outcome is shown or logged, never raised.
    runtime::fireAndForget(backgroundCheck(), "checking for updates in the background");
  }
  co_return;
}

QCoro::Task<> AppcastUpdater::backgroundCheck() {
  std::shared_ptr<bool> alive = alive_;
  checking_ = true;
  try {
    QCoro::Task<Result> checking = check();
    Result result = co_await std::move(checking);
    if (!*alive) {
      co_return;
    }
    // Each version is offered once per run, compared by its version text. Up-to-date or failed
    // results leave the remembered version as it is.
    if (result.offer && offeredInBackground_ != result.offer->version) {
      offeredInBackground_ = result.offer->version;
      notices_->showUpdateAvailable(*result.offer);
    }
    finish(result.outcome);
  } catch (const std::exception &error) {
    if (!*alive) {
      co_return;
    }
    qCWarning(lcUpdater).noquote() << QStringLiteral("Update check failed: %1").arg(error.what());
    finish(UpdateCheckOutcome::failed);
  }
}

// Unlike the background path, this check runs even while another one is in progress.
QCoro::Task<> AppcastUpdater::checkForUpdates() {
  std::shared_ptr<bool> alive = alive_;
  checking_ = true;
  std::optional<QString> failure;
  try {
    QCoro::Task<Result> checking = check();
    Result result = co_await std::move(checking);
    if (!*alive) {
      co_return;
    }
    if (result.offer) {
      notices_->showUpdateAvailable(*result.offer);
    } else {
      notices_->showUpToDate(result.installed);
    }
    finish(result.outcome);
  } catch (const std::exception &error) {
    // Any std::exception is kept here and handled after the try block, then raised again as an
    // UpdateCheckError with the same text.
    failure = QString::fromUtf8(error.what());
  }
  if (failure) {
    if (*alive) {
      notices_->showCheckFailed(*failure);
      finish(UpdateCheckOutcome::failed);
    }
    // The error is raised even when the updater is gone, though then no notice is shown and no
    // member is touched.
    throw UpdateCheckError(failure->toStdString());
  }
}

void AppcastUpdater::finish(UpdateCheckOutcome outcome) {
  checking_ = false;
  lastOutcome_ = outcome;
  ++finishedChecks_;
}

QCoro::Task<AppcastUpdater::Result> AppcastUpdater::check() {
  if (feedUrl_.isEmpty()) {
    throw UpdateCheckError("no update feed is set");
  }
  std::shared_ptr<bool> alive = alive_;
  // The local copy keeps the package info provider alive across the suspension even if the updater
  // is destroyed.
  std::shared_ptr<PackageInfoPlatform> packageInfo = packageInfo_;
  QCoro::Task<PackageInfo> reading = packageInfo->packageInfo();
  const PackageInfo installed = co_await std::move(reading);
  if (!*alive) {
    throw UpdateCheckError("the update service was stopped");
  }
  // fetchFeed is static and gets copies of the address and times, so it uses no member while
  // suspended; the callers check alive_ afterwards.
  QCoro::Task<QByteArray> fetching = fetchFeed(feedUrl_, times_);
  const QByteArray document = co_await std::move(fetching);

  Appcast appcast;
  try {
    appcast = parseAppcast(document);
  } catch (const AppcastError &error) {
    throw UpdateCheckError(error.what());
  }
  Result result{UpdateCheckOutcome::upToDate, std::nullopt,
                QStringLiteral("%1 (%2)").arg(installed.version, installed.buildNumber)};
  const std::optional<AppcastItem> newest = newestItem(appcast);
  // The item's build version is compared with the build number, not with the shown version: item
  // version "2" against build "1" is newer. An empty feed stays up to date.
  if (newest && compareVersions(newest->version, installed.buildNumber) > 0) {
    result.outcome = UpdateCheckOutcome::newerAvailable;
    result.offer =
        UpdateOffer{newest->displayVersion, newest->version,          result.installed,
                    newest->releaseNotes,   newest->releaseNotesLink, newest->downloadPage};
  }
  co_return result;
}

QCoro::Task<QByteArray> AppcastUpdater::fetchFeed(QUrl url, AppcastFeedTimes times) {
  HttpRequest request{"GET",
                      url.toString(QUrl::FullyEncoded),
                      {{"Accept", "application/rss+xml, application/xml, text/xml"}},
                      std::nullopt};
  // Redirects are followed for at most kMaxFeedRedirects hops, each target checked with
  // isAcceptableFeedUrl. A redirect to plain http on a non-loopback host is refused with
  // kRedirectNotHttps.
  RedirectRules rules{kMaxFeedRedirects,
                      [](const QUrl &, const QUrl &to) { return isAcceptableFeedUrl(to); },
                      [] { return std::string(kRedirectNotHttps); }};
  ReplyLimits limits;
  limits.maxBodyBytes = static_cast<qsizetype>(kMaxAppcastBytes);
  RawHttpResponse reply;
  try {
    QCoro::Task<RawHttpResponse> fetching = sendFollowingRedirects(
        url, std::move(request), times.idle, times.deadline, limits, std::move(rules));
    reply = co_await std::move(fetching);
  } catch (const NetworkError &error) {
    throw UpdateCheckError(feedFailure(error, times));
  }
  // Only a final 2xx status counts: a 404, for example, throws "answered with HTTP status 404".
  if (reply.statusCode < 200 || reply.statusCode >= 300) {
    throw UpdateCheckError("the update feed answered with HTTP status " +
                           std::to_string(reply.statusCode));
  }
  co_return std::move(reply.body);
}

} // namespace platform
