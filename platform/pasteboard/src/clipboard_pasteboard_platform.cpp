// The system clipboard (or the PRIMARY selection) through Qt. On X11 the clipboard holds one item,
// served on request by the program that owns it; this program owns it from the moment it writes
// until another program copies. Qt serves each request from the main loop through the mime data we
// handed it, so that mime data sees every delivery of our contents as it happens: the delivery
// count. The change count rises on our writes and when another program takes the clipboard; reads
// never raise it. This program's own reads of its own contents are not deliveries.
#include "platform/pasteboard/clipboard_pasteboard_platform.h"

#include "x11_selection_reader.h"
#include "x11_server_time.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace platform {
namespace {

struct CountState {
  std::int64_t changeCount = 0;
  std::int64_t deliveryCount = 0;
  std::int64_t deliveriesSinceMark = 0;
  bool marked = false;
  // Server time of the mark; 0 when it could not be read (then arrival order decides).
  std::uint32_t markTime = 0;
  // The client (resource id base) of the program in front at the mark; 0 when not known.
  std::uint32_t markClient = 0;
  // Its process (0 when the server cannot tell), and how to learn a window's: a program may
  // paste over a second connection of its own.
  std::uint32_t markProcess = 0;
  std::function<std::uint32_t(std::uint32_t)> processOf;
  // The bits of a resource id that are not its client's base.
  std::uint32_t resourceIdMask = 0;
  // The time stamp and the requesting window of the selection request that Qt is serving.
  std::uint32_t requestTime = 0;
  std::uint32_t requestor = 0;
  // The selection this pasteboard stands for: requests for other selections are not ours.
  std::uint32_t selectionAtom = 0;
  bool readingOwnContents = false;
};

// X server times are milliseconds that wrap around.
bool notBefore(std::uint32_t time, std::uint32_t reference) {
  return std::int32_t(time - reference) >= 0;
}

// Sees every X event before Qt handles it; Qt serves a selection request right after, through
// our mime data, so the request's time stamp is at hand there.
class SelectionRequestWatcher : public QAbstractNativeEventFilter {
public:
  explicit SelectionRequestWatcher(std::shared_ptr<CountState> state) : state_(std::move(state)) {}

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
    if (eventType == "xcb_generic_event_t") {
      const auto *event = static_cast<const xcb_generic_event_t *>(message);
      if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        if (request->selection == state_->selectionAtom) {
          state_->requestTime = request->time;
          state_->requestor = request->requestor;
        }
      }
    }
    return false;
  }

private:
  std::shared_ptr<CountState> state_;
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
      if (state_->marked && countsForMark()) {
        ++state_->deliveriesSinceMark;
      }
    }
    return QMimeData::retrieveData(mimeType, type);
  }

private:
  bool countsForMark() const {
    const CountState &state = *state_;
    const std::uint32_t time = state.requestTime;
    const bool madeAfterMark =
        state.markTime == 0 || (time != 0 && notBefore(time, state.markTime));
    if (state.markClient == 0) {
      // A request stamped CurrentTime says nothing about when it was made; clipboard-history
      // programs send such requests, programs that paste stamp theirs with the key event's time.
      return madeAfterMark;
    }
    // Only the program in front pastes; it may stamp its request CurrentTime (then it is taken
    // for one made now), never with a time before the keystroke.
    return fromProgramInFront() && (time == 0 || madeAfterMark);
  }

  bool fromProgramInFront() const {
    const CountState &state = *state_;
    if ((state.requestor & ~state.resourceIdMask) == state.markClient) {
      return true;
    }
    return state.markProcess != 0 && state.processOf &&
           state.processOf(state.requestor) == state.markProcess;
  }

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

class ClipboardPasteboardPlatform : public PasteboardPlatform {
public:
  ClipboardPasteboardPlatform(QClipboard::Mode mode, std::shared_ptr<RunLoopPlatform> runLoop,
                              std::shared_ptr<const ClockPlatform> clock)
      : mode_(mode), state_(std::make_shared<CountState>()),
        reader_(mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD", std::move(runLoop),
                std::move(clock)),
        watcher_(state_) {
    state_->selectionAtom = reader_.selectionAtom();
    state_->resourceIdMask = reader_.resourceIdMask();
    state_->processOf = [this](std::uint32_t window) { return reader_.processOf(window); };
    QCoreApplication::instance()->installNativeEventFilter(&watcher_);
    QObject::connect(clipboard(), &QClipboard::changed, &receiver_,
                     [state = state_, mode](QClipboard::Mode changed) {
                       // Our own writes are counted where they happen.
                       if (changed == mode && !ownsSelection(mode)) {
                         ++state->changeCount;
                       }
                     });
  }

  // Qt learns that another program took the clipboard only when it handles the server's notice;
  // asking the server who owns it now closes that gap, so a restore never overwrites a copy
  // that another program has just made.
  std::int64_t changeCount() const override {
    if (ownerWindow_ != 0 && reader_.selectionOwner() != ownerWindow_) {
      ownerWindow_ = 0;
      ++state_->changeCount;
    }
    return state_->changeCount;
  }
  ~ClipboardPasteboardPlatform() override {
    // The clipboard may keep our mime data, and with it the state, for longer.
    state_->processOf = nullptr;
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->removeNativeEventFilter(&watcher_);
    }
  }
  ClipboardPasteboardPlatform(const ClipboardPasteboardPlatform &) = delete;
  ClipboardPasteboardPlatform &operator=(const ClipboardPasteboardPlatform &) = delete;

  std::int64_t deliveryCount() const override { return state_->deliveryCount; }
  void markRequests(std::uint32_t programWindow) override {
    state_->markClient = programWindow & ~state_->resourceIdMask;
    state_->markProcess = programWindow != 0 ? reader_.processOf(programWindow) : 0;
    state_->markTime = timeAfterNow();
    state_->deliveriesSinceMark = 0;
    state_->marked = true;
  }
  std::int64_t deliveriesSinceMark() const override { return state_->deliveriesSinceMark; }

  PasteboardRead readItems(std::chrono::nanoseconds budget) override {
    // Our own contents are at hand; another owner's go through the bounded reader, never
    // through Qt's read, which waits up to 5 s per type on the main thread.
    // Qt's own belief can lag behind (it ignores a take that carries an older time stamp than
    // ours), so the server decides.
    if (ownerWindow_ != 0 && reader_.selectionOwner() == ownerWindow_) {
      return {items(), {}};
    }
    return reader_.read(budget);
  }

  std::vector<PasteboardItem> items() const override {
    OwnReadScope scope(*state_);
    const QMimeData *mime = clipboard()->mimeData(mode_);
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
    const QMimeData *mime = clipboard()->mimeData(mode_);
    if (mime == nullptr || !mime->hasFormat(kPlainTextType)) {
      return std::nullopt;
    }
    return mime->text().toStdString();
  }

  // Held empty rather than given up: a clipboard without an owner is what clipboard managers
  // refill with their last entry, and such a refill could land after the contents that follow.
  std::int64_t clearContents() override {
    if (!publish(new DeliveryCountingMimeData(state_))) {
      ownerWindow_ = 0;
      ++state_->changeCount;
    }
    return state_->changeCount;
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
  static bool ownsSelection(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? clipboard()->ownsSelection()
                                         : clipboard()->ownsClipboard();
  }

  // Server times count milliseconds, so a request stamped with the millisecond of a mark may have
  // been made before it: a clipboard-history program stamps its read with the time at which we
  // took the clipboard, which can be that very millisecond. The mark is therefore the first
  // server time after now, and this returns only once the server has reached it (a few round
  // trips at most), so that a keystroke posted afterwards carries the mark's time or a later one.
  // 0 when the server time cannot be read.
  std::uint32_t timeAfterNow() {
    const std::uint32_t now = reader_.serverTime();
    if (now == 0) {
      return 0;
    }
    constexpr int kMaxRoundTrips = 200;
    for (int trip = 0; trip < kMaxRoundTrips; ++trip) {
      const std::uint32_t later = reader_.serverTime();
      if (later == 0 || later != now) {
        break;
      }
    }
    return now + 1;
  }

  // The clipboard takes the mime data; it is ours only if the window system gave us ownership.
  bool publish(QMimeData *mime) {
    adoptServerTime(timeWindow_);
    clipboard()->setMimeData(mime, mode_);
    if (!ownsSelection(mode_)) {
      return false;
    }
    ++state_->changeCount;
    ownerWindow_ = reader_.selectionOwner();
    return true;
  }

  QClipboard::Mode mode_;
  std::shared_ptr<CountState> state_;
  mutable X11SelectionReader reader_;
  // Never shown; its property changes bring the server's time (see adoptServerTime).
  QWindow timeWindow_;
  // The window through which Qt holds our contents; 0 while we hold none.
  mutable std::uint32_t ownerWindow_ = 0;
  SelectionRequestWatcher watcher_;
  QObject receiver_;
};

} // namespace

std::shared_ptr<PasteboardPlatform>
makeClipboardPasteboardPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                                std::shared_ptr<const ClockPlatform> clock) {
  return std::make_shared<ClipboardPasteboardPlatform>(QClipboard::Clipboard, std::move(runLoop),
                                                       std::move(clock));
}

std::shared_ptr<PasteboardPlatform>
makePrimarySelectionPasteboardPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                                       std::shared_ptr<const ClockPlatform> clock) {
  return std::make_shared<ClipboardPasteboardPlatform>(QClipboard::Selection, std::move(runLoop),
                                                       std::move(clock));
}

} // namespace platform
