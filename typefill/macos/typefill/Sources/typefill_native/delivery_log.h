#pragma once

// The log lines of the text deliveries. None carries the delivered text.
namespace typefill::logline {

constexpr const char *kNoEventSource = "AutoPasteTextService: failed to create CGEventSource";
constexpr const char *kNoKeyEvents = "AutoPasteTextService: failed to create key events";
constexpr const char *kNoTab = "AutoPasteTextService: failed to emit Tab";
constexpr const char *kNoShiftReturn = "AutoPasteTextService: failed to emit Shift+Return";

constexpr const char *kStringRefused = "AutoPasteTextService: failed to set string on pasteboard";
constexpr const char *kPublishNotConfirmed =
    "AutoPasteTextService: could not confirm pasteboard publish in time";
constexpr const char *kNoClipboardEventSource =
    "AutoPasteTextService: failed to create CGEventSource for clipboard paste";
constexpr const char *kNoCommandV = "AutoPasteTextService: failed to create Command+V events";
constexpr const char *kPostPasteNotObserved =
    "AutoPasteTextService: the program in front did not ask for the text before the ceiling; "
    "the text stays on the clipboard";
constexpr const char *kRestoreRefused =
    "AutoPasteTextService: failed to restore pasteboard contents";
constexpr const char *kLateTypesSkipped =
    "AutoPasteTextService: clipboard types not delivered in time were not saved: ";
constexpr const char *kRestoreSkipped =
    "AutoPasteTextService: pasteboard changed during paste; keeping the new contents";

} // namespace typefill::logline
