/*
 * Reads another client's X selection over a private xcb connection. Each public method opens the
 * connection on first need and answers 0, or an empty read, when the connection failed. The
 * connection caches interned atoms and owns a socket notifier that read() enables only while it
 * waits. read() checks that the selection has an owner, makes a throwaway requestor window, asks
 * for TARGETS, maps the offered targets to types and then requests all of them at once, each into
 * its own property. A handler turns the SelectionNotify and PropertyNotify events, incremental
 * answers included, into Transfer records while the run loop runs in slices, until every answer
 * has arrived or the deadline passes.
 */
#include "x11_selection_reader.h"

#include <QSocketNotifier>
#include <QString>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Answers of a type's owner, or the lack of one.
enum class TransferState { Waiting, Incremental, Done, Refused };

// One requested target. The owner writes its answer into `property` on the requestor window;
// `state` tracks progress, and `data` gathers the bytes, growing part by part for an incremental
// answer.
struct Transfer {
  Transfer(xcb_atom_t target, xcb_atom_t property) : target(target), property(property) {}
  xcb_atom_t target;
  xcb_atom_t property;
  TransferState state = TransferState::Waiting;
  std::vector<std::uint8_t> data;
};

// xcb hands out replies and events as malloc'ed memory, so they are released with free. A Reply
// frees its reply on every return path.
template <typename T> struct FreeDeleter {
  void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

// State shared by all calls of one reader: the connection, the root of the default screen, a
// window made lazily for serverTime, the notifier and the atom cache.
struct X11SelectionReader::Connection {
  xcb_connection_t *connection = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_window_t clockWindow = XCB_NONE;
  std::unique_ptr<QSocketNotifier> notifier;
  // A failed intern is cached as XCB_NONE too, so it is not asked for again.
  std::map<std::string, xcb_atom_t> atoms;

  Connection() {
    int screenNumber = 0;
    // `screenNumber` receives the default screen named by DISPLAY.
    connection = xcb_connect(nullptr, &screenNumber);
    // When connecting fails, `root` stays XCB_NONE and `notifier` stays null. usable() is false in
    // that case, and callers check it before they touch either.
    if (xcb_connection_has_error(connection)) {
      return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the default screen; for example ":0.1" takes one step. The loop stops early if the
    // list runs out.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
      xcb_screen_next(&screens);
    }
    root = screens.data->root;
    // Only wakes the main loop while a read waits; the read itself takes the events.
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                 QSocketNotifier::Read);
    notifier->setEnabled(false);
  }

  ~Connection() {
    // The notifier goes first, so it never watches the descriptor of a closed connection.
    notifier.reset();
    xcb_disconnect(connection);
  }

  bool usable() const { return !xcb_connection_has_error(connection); }

  xcb_atom_t atom(const std::string &name) {
    if (auto it = atoms.find(name); it != atoms.end()) {
      return it->second;
    }
    // only_if_exists is 0, so the server makes the atom when it is missing. Each new name costs
    // one round trip; repeated names cost none.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()),
        nullptr));
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    atoms[name] = value;
    return value;
  }

  // Sends every request before waiting for any reply, so n names cost one round trip instead of n.
  // A failed lookup gives an empty name, which keeps `names[i]` matched to `list[i]`; read()
  // depends on that match.
  std::vector<std::string> atomNames(const std::vector<xcb_atom_t> &list) {
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(list.size());
    for (xcb_atom_t a : list) {
      cookies.push_back(xcb_get_atom_name(connection, a));
    }
    std::vector<std::string> names;
    for (auto cookie : cookies) {
      Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection, cookie, nullptr));
      names.push_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                          std::size_t(xcb_get_atom_name_name_length(reply.get())))
                            : std::string());
    }
    return names;
  }
};

namespace {

// Reads (and deletes, which asks an incremental sender for its next part) the property.
std::optional<std::pair<xcb_atom_t, std::vector<std::uint8_t>>>
takeProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property) {
  // Deletes the property while reading it, accepts any type, and asks for a length far beyond any
  // property so the whole value comes in one reply.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF),
      nullptr));
  if (!reply) {
    return std::nullopt;
  }
  const auto *bytes = static_cast<const std::uint8_t *>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  // The property's type travels with the bytes so that callers can recognise INCR. A property that
  // is absent comes back with type XCB_NONE and no bytes.
  return std::make_pair(reply->type, std::vector<std::uint8_t>(bytes, bytes + length));
}

} // namespace

X11SelectionReader::X11SelectionReader(std::string selection,
                                       std::shared_ptr<RunLoopPlatform> runLoop,
                                       std::shared_ptr<const ClockPlatform> clock)
    : selection_(std::move(selection)), runLoop_(std::move(runLoop)), clock_(std::move(clock)) {}

X11SelectionReader::~X11SelectionReader() = default;

std::uint32_t X11SelectionReader::selectionOwner() {
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  Connection &x = *connection_;
  if (!x.usable()) {
    return 0;
  }
  Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      x.connection, xcb_get_selection_owner(x.connection, x.atom(selection_)), nullptr));
  return owner ? owner->owner : 0;
}

std::uint32_t X11SelectionReader::selectionAtom() {
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  return connection_->usable() ? connection_->atom(selection_) : 0;
}

// Asks X-Resource for the local process id of the client that made `window`. The first returned id
// whose mask includes the PID bit is used.
std::uint32_t X11SelectionReader::processOf(std::uint32_t window) {
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  if (!connection_->usable()) {
    return 0;
  }
  xcb_connection_t *c = connection_->connection;
  const xcb_res_client_id_spec_t pidOfWindow{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  Reply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &pidOfWindow), nullptr));
  if (!reply) {
    return 0;
  }
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
       xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(ids.data) >= 1) {
      return *xcb_res_client_id_value_value(ids.data);
    }
  }
  return 0;
}

std::uint32_t X11SelectionReader::resourceIdMask() {
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  // Taken from the connection setup, which needs no round trip.
  return connection_->usable() ? xcb_get_setup(connection_->connection)->resource_id_mask : 0;
}

std::uint32_t X11SelectionReader::serverTime() {
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  Connection &x = *connection_;
  if (!x.usable()) {
    return 0;
  }
  xcb_connection_t *c = x.connection;
  // The clock window is made once per connection. Its PROPERTY_CHANGE mask makes the server send
  // this connection a notice whenever one of its properties changes.
  if (x.clockWindow == XCB_NONE) {
    x.clockWindow = xcb_generate_id(c);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, x.clockWindow, x.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
  }
  // A change of a property stamps its notice with the server's time; the server answers at once.
  const xcb_atom_t property = x.atom("LORVO_SERVER_TIME");
  // Appending zero bytes leaves the value unchanged, but the server still sends a notice that
  // carries its current time.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, x.clockWindow, property, 31 /* STRING */, 8, 0,
                      nullptr);
  xcb_flush(c);
  // Blocks until the notice arrives. Other events read meanwhile are freed. Returns 0 if the
  // connection breaks and the wait yields nothing.
  while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
    std::uint32_t time = 0;
    bool found = false;
    if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
      auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
      if (notify->window == x.clockWindow && notify->atom == property) {
        time = notify->time;
        found = true;
      }
    }
    std::free(event);
    if (found) {
      return time;
    }
  }
  return 0;
}

PasteboardRead X11SelectionReader::read(std::chrono::nanoseconds budget) {
  // The deadline is fixed before connecting, so opening the connection counts against the budget.
  const auto deadline = clock_->now() + budget;
  if (!connection_) {
    connection_ = std::make_unique<Connection>();
  }
  Connection &x = *connection_;
  if (!x.usable()) {
    return {};
  }
  xcb_connection_t *c = x.connection;
  const xcb_atom_t selection = x.atom(selection_);
  const xcb_atom_t incr = x.atom("INCR");
  {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    // No owner gives an empty read with no late types.
    if (!owner || owner->owner == XCB_NONE) {
      return {};
    }
  }

  // A requestor window of this read only: answers that arrive after it has given up are for a
  // window that no longer exists and are ignored by the next read.
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                    &eventMask);
  // Every return after this point disables the notifier and destroys the requestor window.
  struct Cleanup {
    Connection &x;
    xcb_window_t window;
    ~Cleanup() {
      x.notifier->setEnabled(false);
      xcb_destroy_window(x.connection, window);
      xcb_flush(x.connection);
    }
  } cleanup{x, window};
  // Lets a readable socket wake `runLoop_->runOnce` as soon as the owner answers.
  x.notifier->setEnabled(true);

  // Applies one event to the transfers. A SelectionNotify for this window settles the first
  // Waiting transfer with the same target. Type selection below keeps each target once per batch,
  // so that match is unique. A refused conversion arrives as property XCB_NONE. An INCR answer
  // marks the transfer incremental, and deleting the INCR property asks the owner for the first
  // part.
  auto handle = [&](std::vector<Transfer> &transfers, xcb_generic_event_t *event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_NOTIFY) {
      auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
      if (notify->requestor != window) {
        return;
      }
      for (Transfer &t : transfers) {
        if (t.state != TransferState::Waiting || t.target != notify->target) {
          continue;
        }
        if (notify->property == XCB_NONE) {
          t.state = TransferState::Refused;
        } else if (auto taken = takeProperty(c, window, t.property)) {
          if (taken->first == incr) {
            t.state = TransferState::Incremental;
          } else {
            t.data = std::move(taken->second);
            t.state = TransferState::Done;
          }
        } else {
          t.state = TransferState::Refused;
        }
        return;
      }
    } else if (type == XCB_PROPERTY_NOTIFY) {
      auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
      // Only new values matter; the Delete notices come from takeProperty's own deletions.
      if (notify->window != window || notify->state != XCB_PROPERTY_NEW_VALUE) {
        return;
      }
      for (Transfer &t : transfers) {
        if (t.state == TransferState::Incremental && t.property == notify->atom) {
          if (auto part = takeProperty(c, window, t.property)) {
            // A part of zero length ends an incremental transfer.
            if (part->second.empty()) {
              t.state = TransferState::Done;
            } else {
              t.data.insert(t.data.end(), part->second.begin(), part->second.end());
            }
          } else {
            t.state = TransferState::Refused;
          }
          return;
        }
      }
    }
  };

  // Asks for every transfer at once and waits for the answers until the deadline.
  auto transferAll = [&](std::vector<Transfer> &transfers) {
    // Every request is sent and flushed before any waiting starts, so the owner works on all of
    // them together.
    for (Transfer &t : transfers) {
      xcb_convert_selection(c, window, selection, t.target, t.property, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    for (;;) {
      // Handles the events already received without blocking.
      while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        handle(transfers, event);
        std::free(event);
      }
      const bool pending = std::any_of(transfers.begin(), transfers.end(), [](const Transfer &t) {
        return t.state == TransferState::Waiting || t.state == TransferState::Incremental;
      });
      const auto now = clock_->now();
      // Stops when nothing is waiting or incremental, when the connection has broken, or at the
      // deadline.
      if (!pending || !x.usable() || now >= deadline) {
        return;
      }
      // Runs the loop for kSlice or the time left, whichever is less; with 3 ms left, it runs for
      // at most 3 ms.
      runLoop_->runOnce(
          std::min<std::chrono::nanoseconds>(RunLoopPlatform::kSlice, deadline - now));
    }
  };

  std::vector<Transfer> targets{Transfer(x.atom("TARGETS"), x.atom("LORVO_SELECTION_TARGETS"))};
  transferAll(targets);
  // A refused TARGETS gives an empty read. A TARGETS that did not arrive in time is reported late
  // by that name.
  if (targets[0].state != TransferState::Done) {
    PasteboardRead late;
    if (targets[0].state != TransferState::Refused) {
      late.lateTypes.push_back("TARGETS");
    }
    return late;
  }
  // The answer is a list of 4-byte atoms. Trailing bytes that make no whole atom are dropped, so
  // 10 bytes give 2 atoms.
  std::vector<xcb_atom_t> offered(targets[0].data.size() / sizeof(xcb_atom_t));
  std::memcpy(offered.data(), targets[0].data.data(), offered.size() * sizeof(xcb_atom_t));
  const std::vector<std::string> names = x.atomNames(offered);

  // The types as Qt names them: the text targets are "text/plain" (UTF-8 preferred, Latin-1
  // otherwise); other targets are MIME types; protocol targets have no slash and are left out.
  const xcb_atom_t utf8 = x.atom("UTF8_STRING");
  const xcb_atom_t latin1 = 31; // XA_STRING
  // Latin-1 STRING is used only when the owner does not offer UTF8_STRING.
  const bool hasUtf8 = std::find(offered.begin(), offered.end(), utf8) != offered.end();
  std::vector<std::string> types;
  std::vector<Transfer> transfers;
  std::vector<bool> isLatin1;
  // For example, offers of UTF8_STRING, STRING, TARGETS and text/html give "text/plain" from
  // UTF8_STRING and "text/html". STRING is skipped because UTF-8 is on offer, and TARGETS is
  // skipped because its name has no slash.
  for (std::size_t i = 0; i < offered.size(); ++i) {
    std::string type;
    bool fromLatin1 = false;
    if (offered[i] == utf8) {
      type = "text/plain";
    } else if (offered[i] == latin1 && !hasUtf8) {
      type = "text/plain";
      fromLatin1 = true;
    } else if (names[i].find('/') != std::string::npos) {
      type = names[i];
    } else {
      continue;
    }
    // A type that is already taken is skipped, so a target named "text/plain" that follows
    // UTF8_STRING is not requested.
    if (std::find(types.begin(), types.end(), type) != types.end()) {
      continue;
    }
    // Each transfer gets a property of its own, numbered by its index, so answers that arrive
    // together do not overwrite one another.
    const xcb_atom_t property = x.atom("LORVO_SELECTION_" + std::to_string(transfers.size()));
    types.push_back(type);
    transfers.emplace_back(offered[i], property);
    // `types`, `transfers` and `isLatin1` stay parallel, indexed together below.
    isLatin1.push_back(fromLatin1);
  }
  transferAll(transfers);

  PasteboardRead read;
  PasteboardItem item;
  // A finished transfer becomes data, a refused one a promised type, and one still waiting or
  // incremental at the deadline a late type.
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    Transfer &t = transfers[i];
    if (t.state == TransferState::Done) {
      if (isLatin1[i]) {
        const QByteArray utf8Text =
            QString::fromLatin1(reinterpret_cast<const char *>(t.data.data()),
                                qsizetype(t.data.size()))
                .toUtf8();
        // Replaces the Latin-1 bytes with UTF-8, so "text/plain" holds UTF-8 whichever target
        // supplied it.
        t.data.assign(utf8Text.begin(), utf8Text.end());
      }
      item.setData(types[i], std::move(t.data));
    } else if (t.state == TransferState::Refused) {
      item.setPromised(types[i]);
    } else {
      read.lateTypes.push_back(types[i]);
    }
  }
  // An item is added only when at least one type was kept or promised.
  if (!item.representations().empty()) {
    read.items.push_back(std::move(item));
  }
  return read;
}

} // namespace platform
