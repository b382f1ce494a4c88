// The profile page's statistics computation: the time between opening the page and its figures,
// spent on a background queue. 50 000 photos over five years with camera, lens, settings and
// edit dates, in a zone with daylight saving time, with all six periods and the streaks.
#include "profile/stats/ProfileStats.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kShots = 50'000;

profile::ProfileInput largeLibrary(core::Date now)
{
    std::mt19937 random(7);
    const char* cameras[] = {"X-T5", "iPhone 15 Pro", "Canon EOS R6", "Z 6II"};
    const char* lenses[] = {"XF23mmF1.4 R", "24-70mm F2.8", "RF100-400mm F5.6-8", "NIKKOR Z 50mm f/1.8 S"};
    const double focals[] = {35, 50, 85, 200, 24};
    const double fiveYears = 5 * 365.25 * 86'400;
    std::uniform_real_distribution<double> when(now.secondsSince1970 - fiveYears, now.secondsSince1970);
    profile::ProfileInput input;
    for (int i = 0; i < kShots; ++i) {
        profile::ShotRecord shot;
        shot.taken = core::Date{when(random)};
        shot.camera = QString::fromUtf8(cameras[random() % 4]);
        shot.lens = QString::fromUtf8(lenses[random() % 4]);
        shot.focal = focals[random() % 5];
        shot.iso = 100 << (random() % 6);
        shot.aperture = 1.4 * (1 + static_cast<double>(random() % 6));
        shot.shutter = 1.0 / static_cast<double>(30 << (random() % 6));
        shot.isRaw = random() % 3 != 0;
        shot.favorite = random() % 20 == 0;
        input.shots.push_back(shot);
        if (i % 4 == 0)
            input.edits.push_back(core::Date{when(random)});
    }
    for (int i = 0; i < 2'000; ++i)
        input.exports.push_back({core::Date{when(random)}, static_cast<std::int64_t>(1 + random() % 30)});
    input.libraryPhotos = kShots;
    input.folders = 120;
    input.favorites = kShots / 20;
    return input;
}

void BM_ProfileStats(benchmark::State& state)
{
    const profile::StatsCalendar calendar(QTimeZone("Europe/Berlin"), Qt::Monday);
    const core::Date now{QDateTime(QDate(2024, 5, 15), QTime(10, 0), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch() / 1000.0};
    const profile::ProfileInput input = largeLibrary(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(profile::ProfileStats::build(input, now, calendar));
}
BENCHMARK(BM_ProfileStats)->Unit(benchmark::kMillisecond);

} // namespace
