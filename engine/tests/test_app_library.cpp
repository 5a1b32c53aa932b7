// A stand-in for the application library: mounts a first root, replaces it with a label, and
// reports on a channel which greeting it found in the global service registry.
#include "test_greeting.h"

#include "engine/app_entry.h"
#include "engine/codec.h"

#include <QLabel>

extern "C" Q_DECL_EXPORT void lorvo_app_main(engine::AppHost *host) {
  auto replaced = std::make_unique<QLabel>(QStringLiteral("replaced"));
  replaced->setObjectName(QStringLiteral("replacedRoot"));
  host->mountRoot(std::move(replaced));

  auto root = std::make_unique<QLabel>(QStringLiteral("test application"));
  root->setObjectName(QStringLiteral("testAppRoot"));
  host->mountRoot(std::move(root));

  auto greeting = engine::ServiceRegistry::global().find<engine_test::TestGreeting>();
  const std::string text = greeting ? greeting->text() : std::string("no greeting");
  host->messenger().send(engine_test::kStartedChannel,
                         engine::codec::encodeValue(engine::Value(text)));
}
