// SPDX-License-Identifier: MIT
// Runs the benchmarks as usual, then prints their medians as one table, with every
// frame set against the baseline frame of the same window.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

struct Row {
    std::string name;
    std::string label;
    double microseconds;
};

class MedianTable : public benchmark::ConsoleReporter {
public:
    MedianTable() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            rows_.push_back({run.run_name.str(), run.report_label, seconds * 1e6});
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printf("\n| Benchmark | Case | Median (us) | Frame / baseline |\n|---|---|---:|---:|\n");
        for (const Row& row : rows_) {
            const Row* const baseline = baseline_of(row);
            if (baseline) {
                printf("| %s | %s | %.2f | %.2f |\n",
                       row.name.c_str(),
                       row.label.c_str(),
                       row.microseconds,
                       row.microseconds / baseline->microseconds);
            } else {
                printf("| %s | %s | %.3f | |\n", row.name.c_str(), row.label.c_str(), row.microseconds);
            }
        }
    }

private:
    const Row* baseline_of(const Row& row) const {
        if (row.name.rfind("BM_render_frame/", 0) != 0) return nullptr;
        for (const Row& other : rows_) {
            if (other.name.rfind("BM_baseline_frame/", 0) == 0 && other.label == row.label) return &other;
        }
        return nullptr;
    }

    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
