// One RGN_SetPose (size, outline, picture) on a shown window, alternating
// between two poses: the boy ready and pushing (same size, new outline and
// picture), and ready and on his back (the size changes too). On the
// simulated desktop, and on the real one through Qt when there is a display,
// there with and without pushing the change to the X server (DoEvents, as
// the game does after every pose).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/sim/sim_platform.h"
#include "sprites/outlines.h"
#include "sprites/pose.h"
#include "sprites/poses.h"

#if __has_include(<QApplication>)
#include <QApplication>

#include "platform/qt/qt_platform.h"
#define POSE_BENCH_QT 1
#endif

namespace {

constexpr char kTitle[] = "pose_bench";

// Arguments: the second pose; whether to pump after each change.
void RunPoses(benchmark::State& state, plat::Platform& p) {
  const int other = int(state.range(0));
  const bool pump = state.range(1) != 0;
  sprites::RGN_LoadData();
  sprites::frm_RGN_Picture store;
  const sprites::PoseContext c{p, store, kTitle};
  plat::FormSpec spec;
  spec.name = "frmPlayer";
  spec.caption = "Form1";
  auto form = p.CreateForm(spec);
  constexpr int kAll = sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE;
  sprites::RGN_SetPose(c, sprites::kBoyReady, *form, kAll);
  form->Move(9000, 9000);
  form->Show();
  p.DoEvents();
  int i = 0;
  for (auto _ : state) {
    sprites::RGN_SetPose(c, (i++ & 1) ? other : sprites::kBoyReady, *form, kAll);
    if (pump) p.DoEvents();
  }
  state.SetLabel(std::string(other == sprites::kBoyPushing ? "1<->2" : "1<->4") + (pump ? " +DoEvents" : ""));
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int other : {int(sprites::kBoyPushing), int(sprites::kBoyOnBack)})
    for (int pump : {0, 1}) b->Args({other, pump});
}

void BM_SetPoseSim(benchmark::State& state) {
  sim::SimPlatform sim;
  RunPoses(state, sim);
}
BENCHMARK(BM_SetPoseSim)->Apply(Cases)->Unit(benchmark::kMicrosecond);

#ifdef POSE_BENCH_QT
plat::qt::QtPlatform* RealPlatform() {
  static int argc = 1;
  static char name[] = "pose_bench";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down at exit, after the benchmark library's
  // own statics, is not what is measured here.
  static auto* app = new QApplication(argc, argv);
  static auto* platform = new plat::qt::QtPlatform();
  (void)app;
  return platform;
}

void BM_SetPoseQt(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no DISPLAY: the real desktop is not measured");
    return;
  }
  RunPoses(state, *RealPlatform());
}
BENCHMARK(BM_SetPoseQt)->Apply(Cases)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
