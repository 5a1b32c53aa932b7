#pragma once

#include <cstdio>

// How a reference program of the benchmarks says that its window has drawn: "painted" on
// standard output, once, at its first paint.
class FirstPaintReport {
public:
  void paintedOnce() {
    if (!reported_) {
      reported_ = true;
      std::printf("painted\n");
      std::fflush(stdout);
    }
  }

private:
  bool reported_ = false;
};
