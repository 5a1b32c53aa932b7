// Copying text goes through the pasteboard service of the registry, and says why it failed.
#include "platform/pasteboard/copy_text.h"
#include "platform/pasteboard/simulated_pasteboard_platform.h"

#include "engine/service_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Installs a fresh simulated pasteboard for the scope and removes it afterwards, so no test
// inherits another's service from the global registry.
struct InstalledPasteboard {
  InstalledPasteboard() { services().install<platform::PasteboardPlatform>(pasteboard); }
  ~InstalledPasteboard() { services().remove<platform::PasteboardPlatform>(); }
  static engine::ServiceRegistry &services() { return engine::ServiceRegistry::global(); }
  std::shared_ptr<platform::SimulatedPasteboardPlatform> pasteboard =
      std::make_shared<platform::SimulatedPasteboardPlatform>();
};

// The failure's text, or nothing when the copy went through.
std::optional<std::string> failureOf(const std::string &text) {
  // Catches only std::runtime_error, the type that copyTextToPasteboard throws for both of its
  // failures.
  try {
    platform::copyTextToPasteboard(text);
    return std::nullopt;
  } catch (const std::runtime_error &error) {
    return std::string(error.what());
  }
}

TEST(CopyTextToPasteboard, PutsTheTextOnTheInstalledPasteboard) {
  InstalledPasteboard installed;
  // Markup, quotes, a line break and empty text must each come back unchanged. The empty text is
  // expected as an empty string, not as no string.
  for (const std::string text : {"Guten Morgen", "<b>fett</b> & \"zitiert\"", "zwei\nZeilen", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(failureOf(text), std::nullopt);
    EXPECT_EQ(installed.pasteboard->string(), text);
  }
}

TEST(CopyTextToPasteboard, SaysWhyTheCopyFailed) {
  {
    SCOPED_TRACE("no service");
    // Removing the service first keeps this case independent of whatever an earlier test left
    // installed.
    engine::ServiceRegistry::global().remove<platform::PasteboardPlatform>();
    EXPECT_EQ(failureOf("Hallo"), "no pasteboard service is installed");
  }
  {
    SCOPED_TRACE("refused");
    InstalledPasteboard installed;
    // Text placed beforehand shows that the refused write did not replace the contents with
    // "Hallo".
    installed.pasteboard->setString("vorher");
    installed.pasteboard->setRefusesStrings(true);
    EXPECT_EQ(failureOf("Hallo"), "the clipboard refused the text");
    EXPECT_NE(installed.pasteboard->string(), std::optional<std::string>("Hallo"));
  }
}

} // namespace
