#pragma once

#include <thread>

// Start-up work that the first frame waits for and that needs nothing of the main thread, done on
// a thread of its own while the main thread connects to the window system and builds the window.
// Each only prepares, in the same state, what Qt would otherwise make on the main thread when it
// first needs it. Join the thread before that point (or let it join when it goes).

// Fontconfig's configuration (it reads and parses some fifty files: several milliseconds),
// which Qt reads before it measures the first text. Needs nothing else; start it first.
std::jthread readFontConfigurationMeanwhile();

// The session bus connection, which the menu bar uses at once to ask for a global menu. Needs the
// application object; join it before that object goes.
std::jthread connectSessionBusMeanwhile();
