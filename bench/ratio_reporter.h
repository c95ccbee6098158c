// A console reporter that also keeps each benchmark's real time per iteration, so that a benchmark
// program can print the ratio of two of them at its end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.run_name.function_name] = run.real_accumulated_time
                                                      / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration by the name the benchmark was registered under.
    std::map<std::string, double> seconds;
};
