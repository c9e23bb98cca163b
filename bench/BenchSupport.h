// What the benchmark programs share: a console reporter that keeps each
// run's time for the summary lines a program prints after the table, and the
// set-up of the game folder's driving level.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/math/Vector.h"

namespace bench {

// Shows the usual table and keeps each run's adjusted real time (in the
// benchmark's own unit), in run order; runs that failed are not kept.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // The time of the last run named `name`; 0 when there is none.
    double Named(const std::string& name) const;
    // The time of the last run whose name contains `part`, of the aggregate
    // `aggregate` ("median", say) or, when that is empty, of any kind; 0
    // when there is none.
    double Containing(const std::string& part, const std::string& aggregate = "") const;

private:
    struct Kept {
        std::string name;
        std::string aggregate;  // empty for a plain run
        double time = 0;
    };
    std::vector<Kept> kept_;
};

// Points the engine at the game folder's project settings, resources and
// scenes.
void UseGameProject(const char* gameDir);

// A flat box collider on the ground layer, its top at y = 0, under the
// driving level's road, so that cars can drive anywhere on it.
void AddWideGround(engine::Vector3 size);

}  // namespace bench
