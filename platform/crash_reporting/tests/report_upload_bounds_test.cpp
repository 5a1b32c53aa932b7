// The answer to a crash report is read within a size bound and a total deadline.
#include "report_queue.h"
#include "report_uploads.h"

#include "platform/network/streaming_http_peer.h"
#include "testing/run_task_within.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Body = test::StreamingHttpPeer::Body;

TEST(CrashReportUploadBounds, AnEndlessOrTricklingAnswerKeepsTheReportsWithItsReason) {
  const struct {
    const char *name;
    Body body;
    std::chrono::milliseconds deadline;
    const char *problem;
  } cases[] = {
      {"chunked", Body::chunked, 60s, "the answer is larger than 64 KB"},
      {"no length", Body::unframed, 60s, "the answer is larger than 64 KB"},
      {"trickling", Body::trickling, 300ms, "no answer within 0.3 s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char *name : {"crash-1.txt", "nonfatal-2.txt"}) {
      QFile report(folder.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(report.open(QIODevice::WriteOnly));
      report.write("a report\n");
    }
    test::StreamingHttpPeer peer(c.body);
    const crash_uploads::UploadOutcome outcome =
        testing_support::runTaskWithin(crash_uploads::uploadReports(
            std::make_shared<QNetworkAccessManager>(),
            std::make_shared<crash_uploads::ReportQueue>(
                folder.path(), crash_uploads::QueueRules{5, 24h, 512 * 1024, {}}),
            peer.url(), c.deadline));
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(outcome.kept, 2);
    EXPECT_EQ(outcome.problem.toStdString(), c.problem);
    EXPECT_EQ(crash_uploads::reportFiles(folder.path()).size(), 2);
    EXPECT_EQ(peer.requests(), 1) << "the next report would meet the same answer";
    ASSERT_TRUE(testing_support::waitUntil([&] { return peer.closedConnections() == 1; }));
    // What the program keeps of the answer is bounded above. What Qt's network thread reads
    // ahead of it for a POST is not: against a peer that streams at loopback speed the process
    // grows by what arrives before the abort takes effect (tens of MB to over a GB on a loaded
    // machine), so neither the process's size nor what the peer got to send is checked here.
  }
}

} // namespace
} // namespace platform
