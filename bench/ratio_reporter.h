#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks and prints, after the usual table, each measured ratio with its goal.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string what, over;
        double goal;
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A run that reported an error measured nothing; its ratio is not printed.
        for (const Run& run : runs)
            if (!run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        for (const Ratio& r : m_ratios) {
            const auto a = m_times.find(r.what), b = m_times.find(r.over);
            if (a == m_times.end() || b == m_times.end() || b->second <= 0)
                continue;
            const double ratio = a->second / b->second;
            std::printf("ratio %s / %s = %.2f (goal <= %.2f) %s\n", r.what.c_str(), r.over.c_str(), ratio, r.goal,
                        ratio <= r.goal ? "met" : "MISSED");
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};

// A fixture that was not built as intended would be measured as fast; the benchmark program stops instead.
inline bool FixtureHolds(bool holds, const char* what)
{
    if (!holds)
        std::fprintf(stderr, "the fixture is broken: %s\n", what);
    return holds;
}

inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
