// The answer to a crash report is read within a size bound and a total deadline, and no further
// than its bound: neither the process nor what the server gets to send grows with an endless one.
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

// The resident size of this process, in bytes, from /proc.
qint64 residentBytes() {
  QFile status(QStringLiteral("/proc/self/statm"));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  const QList<QByteArray> fields = status.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

TEST(CrashReportUploadBounds, AnEndlessOrTricklingAnswerIsCutAtItsBoundAndKeepsTheReports) {
  const struct {
    const char *name;
    Body body;
    std::chrono::milliseconds deadline;
    const char *problem;
  } cases[] = {
      {"chunked", Body::chunked, 60s, "the answer is larger than 64 KB"},
      {"no length", Body::unframed, 60s, "the answer is larger than 64 KB"},
      {"endless head", Body::endlessHead, 60s, "the answer's head is larger than 64 KB"},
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
    const qint64 residentBefore = residentBytes();
    ASSERT_GT(residentBefore, 0);
    const crash_uploads::UploadOutcome outcome =
        testing_support::runTaskWithin(crash_uploads::uploadReports(
            std::make_shared<crash_uploads::ReportQueue>(
                folder.path(), crash_uploads::QueueRules{5, 24h, 512 * 1024, {}}),
            peer.url(), c.deadline));
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_EQ(outcome.kept, 2);
    EXPECT_EQ(outcome.problem.toStdString(), c.problem);
    EXPECT_EQ(crash_uploads::reportFiles(folder.path()).size(), 2);
    EXPECT_EQ(peer.requests(), 1) << "the next report would meet the same answer";
    ASSERT_TRUE(testing_support::waitUntil([&] { return peer.closedConnections() == 1; }));
    // The connection is read only up to the bound, so the peer got to send no more than the
    // bound and what the two socket buffers hold, and the process did not grow with the rest.
    EXPECT_LT(peer.bytesSent(),
              crash_uploads::kMaxAnswerBytes + test::StreamingHttpPeer::kConnectionBufferBytes);
    EXPECT_LT(residentBytes() - residentBefore, 100 * 1024 * 1024) << peer.bytesSent() << " sent";
  }
}

} // namespace
} // namespace platform
