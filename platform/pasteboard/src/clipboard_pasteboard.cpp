// The system clipboard through Qt. On X11 the clipboard holds one item, served on request by the
// program that owns it; this program owns it from the moment it writes until another program
// copies. Two X11 facts shape the change count:
//  - the contents do not change when another program pastes; what shows that a paste was taken
//    is that program asking us for the data, so each such delivery counts as a change;
//  - this program's own reads of its own contents are not deliveries and are not counted.
#include "platform/pasteboard/clipboard_pasteboard.h"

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
  bool readingOwnContents = false;
};

// Mime data that notices when Qt hands its contents to another program.
class DeliveryCountingMimeData : public QMimeData {
public:
  explicit DeliveryCountingMimeData(std::shared_ptr<CountState> state) : state_(std::move(state)) {}

protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override {
    if (!state_->readingOwnContents) {
      ++state_->changeCount;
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
  ClipboardPasteboard() : state_(std::make_shared<CountState>()) {
    QObject::connect(clipboard(), &QClipboard::dataChanged, &receiver_, [state = state_] {
      // Our own writes are counted where they happen.
      if (!QGuiApplication::clipboard()->ownsClipboard()) {
        ++state->changeCount;
      }
    });
  }

  std::int64_t changeCount() const override { return state_->changeCount; }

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
  QObject receiver_;
};

} // namespace

std::shared_ptr<Pasteboard> makeSystemPasteboard() {
  return std::make_shared<ClipboardPasteboard>();
}

} // namespace platform
