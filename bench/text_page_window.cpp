// The least that a first page like Lorvo's costs in plain Qt, as a second reference of the
// start-up and idle-memory benchmarks: a 450x600 window with a menu bar and a page of text (a
// bold title, a wrapped paragraph, a button), and nothing of Lorvo's. Prints "painted" once its
// first frame is drawn; runs until closed.
//
// Built a second time as lorvo_text_page_online_window (TEXT_PAGE_ONLINE): then it also links Qt
// Network and SQLite and, once painted, opens the SQLite database given as its second argument
// (one table, one insert, one query) and makes one HTTP request to the address given as its first
// argument, printing "online" when the answer has come, as a signed-in program at rest has done.
#include "first_paint_report.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#ifdef TEXT_PAGE_ONLINE
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <sqlite3.h>
#endif

namespace {

class Window : public QWidget {
public:
  Window() {
    auto *layout = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar;
    menuBar->addMenu(QStringLiteral("Lorvo"))->addAction(QStringLiteral("Über Lorvo"));
    layout->setMenuBar(menuBar);
    auto *title = new QLabel(QStringLiteral("Willkommen bei Lorvo"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);
    layout->addWidget(title);
    auto *paragraph = new QLabel(QStringLiteral(
        "Wählen sie ihre Lorvo-Instanz aus. Dies ist der Lorvo-Server, mit dem sich ihre App "
        "verbinden soll."));
    paragraph->setWordWrap(true);
    layout->addWidget(paragraph);
    layout->addStretch();
    layout->addWidget(new QPushButton(QStringLiteral("Neues Konto erstellen")));
    resize(450, 600);
  }

protected:
  void paintEvent(QPaintEvent *event) override {
    QWidget::paintEvent(event);
    report_.paintedOnce();
  }

private:
  FirstPaintReport report_;
};

#ifdef TEXT_PAGE_ONLINE
// One table, one insert and one query, as a history at rest has run; the connection stays open.
bool useDatabase(const QString &path) {
  sqlite3 *database = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &database) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), sqlite3_errmsg(database));
    return false;
  }
  char *error = nullptr;
  if (sqlite3_exec(database,
                   "CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, text TEXT);"
                   "INSERT INTO notes(text) VALUES('Dies ist ein Testdiktat.');"
                   "SELECT id, text FROM notes ORDER BY id DESC LIMIT 50;",
                   nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "the database refused: %s\n", error);
    sqlite3_free(error);
    return false;
  }
  return true;
}
#endif

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  Window window;
  window.show();
#ifdef TEXT_PAGE_ONLINE
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <http address> <database file>\n", argv[0]);
    return 2;
  }
  const QUrl address(QString::fromLocal8Bit(argv[1]));
  const QString databasePath = QString::fromLocal8Bit(argv[2]);
  QNetworkAccessManager network;
  QTimer::singleShot(0, &window, [&] {
    if (!useDatabase(databasePath)) {
      QApplication::exit(1);
      return;
    }
    QNetworkReply *reply = network.get(QNetworkRequest(address));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
      // Any HTTP answer will do: the connection and its libraries are what count.
      if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        std::fprintf(stderr, "no answer: %s\n", qPrintable(reply->errorString()));
        QApplication::exit(1);
        return;
      }
      std::printf("online\n");
      std::fflush(stdout);
      reply->deleteLater();
    });
  });
#endif
  return app.exec();
}
