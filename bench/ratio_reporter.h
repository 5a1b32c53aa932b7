#pragma once

// A console reporter that also remembers each benchmark's time per iteration and its counters, so
// that a benchmark program can print the ratio of its own figure to a reference measured in the
// same run.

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
        const std::string key = name.function_name + (name.args.empty() ? "" : "/" + name.args);
        times_[key] = run.GetAdjustedRealTime();
        for (const auto &[counter, value] : run.counters) {
          counters_[key + ":" + counter] = value.value;
        }
      }
    }
  }

  // Prints "<label>: <ratio>x", with " (aim: <aim>)" when given, once both benchmarks ran. A
  // benchmark is named by its function and its arguments ("Name/60").
  void printRatio(const std::string &measured, const std::string &reference, const char *label,
                  const char *aim = nullptr) const {
    printRatioOf(times_, measured, reference, label, aim);
  }

  // The same for two counters, each named "<benchmark>:<counter>" ("Name/60:rss_MB").
  void printCounterRatio(const std::string &measured, const std::string &reference,
                         const char *label, const char *aim = nullptr) const {
    printRatioOf(counters_, measured, reference, label, aim);
  }

private:
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;

  static void printRatioOf(const std::map<std::string, double> &figures,
                           const std::string &measured, const std::string &reference,
                           const char *label, const char *aim) {
    const auto ours = figures.find(measured);
    const auto theirs = figures.find(reference);
    if (ours != figures.end() && theirs != figures.end() && theirs->second > 0) {
      std::printf("%s: %.2fx", label, ours->second / theirs->second);
      if (aim != nullptr) {
        std::printf(" (aim: %s)", aim);
      }
      std::printf("\n");
    }
  }
};

} // namespace bench_support
