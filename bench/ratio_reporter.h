#pragma once

// A console reporter that also remembers each benchmark's time per iteration, so that a
// benchmark program can print the ratio of its own figure to a reference measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        const auto &name = run.run_name;
        times_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] =
            run.GetAdjustedRealTime();
      }
    }
  }

  // Prints "<label>: <ratio>x", with " (aim: <aim>)" when given, once both benchmarks ran. A
  // benchmark is named by its function and its arguments ("Name/60").
  void printRatio(const std::string &measured, const std::string &reference, const char *label,
                  const char *aim = nullptr) const {
    const auto ours = times_.find(measured);
    const auto theirs = times_.find(reference);
    if (ours != times_.end() && theirs != times_.end() && theirs->second > 0) {
      std::printf("%s: %.2fx", label, ours->second / theirs->second);
      if (aim != nullptr) {
        std::printf(" (aim: %s)", aim);
      }
      std::printf("\n");
    }
  }

private:
  std::map<std::string, double> times_;
};

} // namespace bench_support
