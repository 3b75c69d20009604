// One RGNSnowMove of 30 flakes: square and round, without a pile after some
// number of moves (the cost must not grow with it) and with a pile grown for
// a thousand moves. On the simulated desktop, and on the real one through Qt
// when there is a display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "confetti/rgn_snow.h"
#include "platform/sim/sim_platform.h"

#if __has_include(<QApplication>)
#include <QApplication>

#include "platform/qt/qt_platform.h"
#define CONFETTI_BENCH_QT 1
#endif

namespace {

// The celebration's flakes over an area of 300 × 150 pixels.
constexpr double kX = 4500, kY = 3000, kW = 4500, kH = 2250;
constexpr int kFlakes = 30;
constexpr int kPileMoves = 1000;

// Arguments: round flakes, pile mode, moves made before timing.
void RunMoves(benchmark::State& state, plat::Platform& p) {
  const bool round = state.range(0) != 0;
  const bool pile = state.range(1) != 0;
  const auto warmUp = state.range(2);
  confetti::cRGNSnow snow(p);
  snow.RGNSnowInit(kX, kY, kW, kH, kFlakes, plat::RGB(255, 0, 0), -5, -12, round, pile);
  for (std::int64_t i = 0; i < warmUp; ++i) snow.RGNSnowMove();
  for (auto _ : state) snow.RGNSnowMove();
  state.SetLabel(std::string(round ? "round" : "square") + (pile ? " pile" : ""));
}

void BM_MoveSim(benchmark::State& state) {
  sim::SimPlatform sim;
  RunMoves(state, sim);
}

// Without a pile: the cost is flat in the number of moves made before. With a
// pile the timed moves are few, so that the pile stays near its size after
// the thousand moves of the warm-up.
void Cases(benchmark::internal::Benchmark* b) {
  for (int round : {0, 1}) {
    for (int warmUp : {0, 1000, 10000}) b->Args({round, 0, warmUp});
  }
}
void PileCases(benchmark::internal::Benchmark* b) {
  for (int round : {0, 1}) b->Args({round, 1, kPileMoves});
  b->Iterations(200);
}

BENCHMARK(BM_MoveSim)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveSim)->Name("BM_MoveSim_Pile")->Apply(PileCases)->Unit(benchmark::kMicrosecond);

#ifdef CONFETTI_BENCH_QT
// Made once and never destroyed: QApplication must not go down among the
// exit handlers, after Qt's own globals.
plat::qt::QtPlatform* RealPlatform() {
  static int argc = 1;
  static char name[] = "confetti_bench";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  static auto* platform = new plat::qt::QtPlatform();
  (void)app;
  return platform;
}

void BM_MoveQt(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no DISPLAY: the real desktop is not measured");
    return;
  }
  RunMoves(state, *RealPlatform());
}

BENCHMARK(BM_MoveQt)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveQt)->Name("BM_MoveQt_Pile")->Apply(PileCases)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
