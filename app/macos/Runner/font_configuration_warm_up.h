#pragma once

#include <thread>

// Fontconfig's configuration (some fifty files read and parsed: several milliseconds), which Qt
// reads on the main thread before it measures the first text, read beforehand on a thread of its
// own, in the same state. Only where the process has a CPU to spare for it: while the window is
// made, the main thread and the display server keep two busy, and on two CPUs the thread only
// takes their time (measured: the first frame came later). Otherwise the thread is empty.
// Needs nothing else: start it first, and join it before the first window and before anything
// can end the process.
std::jthread readFontConfigurationMeanwhile();
