#pragma once

#include <QtGlobal>

namespace runtime {

// Whether a category's lines print as their text alone. These are the areas' own categories
// (lorvo.engine, lorvo.dictation, lorvo.auth, ...), whose lines printed so while the areas logged
// into Qt's default category; every other category, the lorvo.screens.* ones among them, prints
// with Qt's "category: " prefix.
bool printsBareLines(const char *category);

// The process's message handler: a message of a bare-line category goes on as a message of Qt's
// default category, so it prints as before (no prefix; its level, file, line and function, the
// message pattern and where Qt writes stay as they are); every other message goes on unchanged.
// It is installed over the handler in place (Qt's own at the start of a program) and returns
// that one. Installing it while it is in place changes nothing.
QtMessageHandler installLogLineHandler();

} // namespace runtime
