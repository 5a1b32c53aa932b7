// The system clipboard through Qt. On X11 the clipboard holds one item, served on request by the
// program that owns it; this program owns it from the moment it writes until another program
// copies. Qt serves each request from the main loop through the mime data we handed it, so that
// mime data sees every delivery of our contents as it happens: the delivery count. The change
// count rises on our writes and when another program takes the clipboard; reads never raise it.
// This program's own reads of its own contents are not deliveries.
#include "platform/pasteboard.h"

#include "x11_selection_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QStringList>

#include <memory>

namespace platform {
namespace {

struct CountState {
  std::int64_t changeCount = 0;
  std::int64_t deliveryCount = 0;
  bool readingOwnContents = false;
};

// Mime data that notices when Qt hands its contents to another program.
class DeliveryCountingMimeData : public QMimeData {
public:
  explicit DeliveryCountingMimeData(std::shared_ptr<CountState> state) : state_(std::move(state)) {}

protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override {
    // Qt answers a request for the list of types without asking here; a request for a type we
    // do not hold delivers nothing.
    if (!state_->readingOwnContents && QMimeData::hasFormat(mimeType)) {
      ++state_->deliveryCount;
    }
    return QMimeData::retrieveData(mimeType, type);
  }

private:
  std::shared_ptr<CountState> state_;
};

class OwnReadScope {
public:
  explicit OwnReadScope(CountState &state) : state_(state) { state_.readingOwnContents = true; }
  ~OwnReadScope() { state_.readingOwnContents = false; }

private:
  CountState &state_;
};

// Targets of the X11 selection protocol itself, not contents.
bool isProtocolTarget(const QString &format) {
  static const QStringList targets{"TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
                                   "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};
  return targets.contains(format);
}

class ClipboardPasteboard : public Pasteboard {
public:
  ClipboardPasteboard(std::shared_ptr<RunLoop> runLoop, std::shared_ptr<const Clock> clock)
      : state_(std::make_shared<CountState>()), reader_(std::move(runLoop), std::move(clock)) {
    QObject::connect(clipboard(), &QClipboard::dataChanged, &receiver_, [state = state_] {
      // Our own writes are counted where they happen.
      if (!QGuiApplication::clipboard()->ownsClipboard()) {
        ++state->changeCount;
      }
    });
  }

  std::int64_t changeCount() const override { return state_->changeCount; }
  std::int64_t deliveryCount() const override { return state_->deliveryCount; }

  PasteboardRead readItems(std::chrono::nanoseconds budget) override {
    // Our own contents are at hand; another owner's go through the bounded reader, never
    // through Qt's read, which waits up to 5 s per type on the main thread.
    if (clipboard()->ownsClipboard()) {
      return {items(), {}};
    }
    return reader_.read(budget);
  }

  std::vector<PasteboardItem> items() const override {
    OwnReadScope scope(*state_);
    const QMimeData *mime = clipboard()->mimeData(QClipboard::Clipboard);
    if (mime == nullptr) {
      return {};
    }
    const QStringList formats = mime->formats();
    if (formats.isEmpty()) {
      return {};
    }
    PasteboardItem item;
    for (const QString &format : formats) {
      if (isProtocolTarget(format)) {
        continue;
      }
      const QByteArray bytes = mime->data(format);
      item.setData(format.toStdString(), PasteboardBytes(bytes.begin(), bytes.end()));
    }
    return {item};
  }

  std::optional<std::string> string() const override {
    OwnReadScope scope(*state_);
    const QMimeData *mime = clipboard()->mimeData(QClipboard::Clipboard);
    if (mime == nullptr || !mime->hasFormat(kPlainTextType)) {
      return std::nullopt;
    }
    return mime->text().toStdString();
  }

  std::int64_t clearContents() override {
    clipboard()->clear(QClipboard::Clipboard);
    return ++state_->changeCount;
  }

  bool setString(const std::string &text) override {
    auto *mime = new DeliveryCountingMimeData(state_);
    mime->setText(QString::fromStdString(text));
    return publish(mime);
  }

  bool writeItems(const std::vector<PasteboardItem> &items) override {
    if (items.empty()) {
      return true;
    }
    // The X11 clipboard holds one item; further items have no place there.
    auto *mime = new DeliveryCountingMimeData(state_);
    for (const auto &representation : items.front().representations()) {
      if (representation.data) {
        mime->setData(QString::fromStdString(representation.type),
                      QByteArray(reinterpret_cast<const char *>(representation.data->data()),
                                 static_cast<qsizetype>(representation.data->size())));
      }
    }
    return publish(mime);
  }

private:
  static QClipboard *clipboard() { return QGuiApplication::clipboard(); }

  // The clipboard takes the mime data; it is ours only if the window system gave us ownership.
  bool publish(QMimeData *mime) {
    clipboard()->setMimeData(mime, QClipboard::Clipboard);
    if (!clipboard()->ownsClipboard()) {
      return false;
    }
    ++state_->changeCount;
    return true;
  }

  std::shared_ptr<CountState> state_;
  X11SelectionReader reader_;
  QObject receiver_;
};

} // namespace

std::shared_ptr<Pasteboard> makeSystemPasteboard(std::shared_ptr<RunLoop> runLoop,
                                                 std::shared_ptr<const Clock> clock) {
  return std::make_shared<ClipboardPasteboard>(std::move(runLoop), std::move(clock));
}

} // namespace platform
