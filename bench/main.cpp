// SPDX-License-Identifier: MIT
// Runs the benchmarks as usual, then prints their medians as one table, with every
// frame set against the baseline frame of the same window.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

// Collects one row per benchmark while Google Benchmark reports its runs, and prints the table
// only once all are in, because the baseline frames are registered after the frames they are
// compared with. A frame finds its baseline by label, so both benchmarks must set the same label
// for the same case. The SDL details are registered before the run starts, as the reporter prints
// them in its header.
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
            // With repetitions, the library reports each one and then its aggregates: five
            // repetitions give five skipped runs and one median row. Without them there is no
            // aggregate, so the single run is the row.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            // The multiplier is the number of units in a second, so 2500 ns becomes 2500 / 1e9 *
            // 1e6 = 2.5 us, and rows timed in different units can share a column.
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
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (row.name.rfind("BM_render_frame/", 0) != 0) return nullptr;
        for (const Row& other : rows_) {
            if (other.name.rfind("BM_baseline_frame/", 0) == 0 && other.label == row.label) return &other;
        }
        return nullptr;
    }

    std::vector<Row> rows_;
};

// The frames run on whatever SDL the loader found: name it, and its software renderer,
// in the run's header, so that runs on different SDL builds can be told apart.
void describe_sdl() {
    SDL_version version;
    SDL_GetVersion(&version);
    char text[64];
    snprintf(text, sizeof text, "%d.%d.%d (%s)", version.major, version.minor, version.patch, SDL_GetRevision());
    benchmark::AddCustomContext("sdl", text);
    SDL_Surface* const surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* const renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) benchmark::AddCustomContext("frame_renderer", info.name);
    // The renderer draws into the surface, so it has to go first.
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    describe_sdl();
    MedianTable table;
    // Passing the table replaces the default console reporter; Finalize is called from inside this
    // run.
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
