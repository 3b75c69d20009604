// Following the work area: when the primary screen or its work area changes,
// the whole stage moves at once to where its placement steps would put it on
// the new one, and the game goes on in whatever state it is.
//
// The handler never pumps and is idempotent. The ring, the gauge, the message
// box, the face-off figure, a centred boy and the confetti go where their
// formulas put them. The wrestlers of a bout, and the bear wherever it lies,
// keep their offsets from the centre line (stageMiddle) and the ground line
// (nGroundTop) and move by the change of both; the placement steps record the
// lines they used, so a step that already used the new work area is not
// moved twice. A step that read a wrestler's left or top before a pump (a
// tick, a hop, an ending) adds the change of both lines since its read
// (bout::DriftX), so its later moves never put a wrestler back on the old
// stage.
#include "platform/numbers.h"
#include "stage/stage.h"

namespace stage {
namespace {

// A pose's window height: its picture at 15 twips per pixel.
double PoseHeight(int pose) { return sprites::kPoses[std::size_t(pose)].heightPx * 15.0; }

void Centre(Game& g, plat::Form& window, double top) { window.Move(CentredLeft(g, window.Width()), top); }

}  // namespace

double StageMiddle(Game& g) { return ScreenLeft(g) + plat::Halve(ScreenWidth(g)); }

std::int32_t GroundTop(Game& g) {
  return plat::RoundEven(GetWorkBottom(g) - PoseHeight(sprites::kBoyFront) - 5 * g.TPPY());
}

ConfettiArea CelebrationArea(Game& g) {
  const double tppx = g.TPPX();
  const double w = 72 * tppx + g.FrmBase.form->Width();
  const double h = 36 * tppx + PoseHeight(sprites::kBoyRiding);
  return {CentredLeft(g, w), GetWorkBottom(g) - h, w, h};
}

void FollowWorkArea(Game& g) {
  if (!g.stageLaidOut) return;
  const double tppy = g.TPPY();
  const std::int32_t B = GetWorkBottom(g);

  plat::Form& ring = *g.FrmBase.form;
  Centre(g, ring, B - ring.Height() + tppy);
  plat::Form& pow = *g.frmPow.form;
  Centre(g, pow, B - pow.Height() - 40 * tppy);
  plat::Form& mbox = *g.FrmMbox.form;
  Centre(g, mbox, B - mbox.Height() - 48 * tppy);

  const double middle = StageMiddle(g);
  const std::int32_t ground = GroundTop(g);
  const double dx = middle - g.stageMiddle;
  const double dy = double(ground) - double(g.nGroundTop);
  g.stageMiddle = middle;
  g.nGroundTop = ground;
  auto follow = [dx, dy](plat::Form& window) { window.Move(window.Left() + dx, window.Top() + dy); };

  plat::Form& boy = *g.frmPlayer;
  switch (g.boyStand) {
    case BoyStand::Centred: Centre(g, boy, g.nGroundTop); break;
    case BoyStand::Riding: Centre(g, boy, B - boy.Height() - 5 * tppy); break;
    case BoyStand::InBout: follow(boy); break;
  }
  follow(*g.frmCom);
  Centre(g, *g.FrmDisp, g.nGroundTop);

  if (!g.colSnow.empty()) {
    const ConfettiArea area = CelebrationArea(g);
    for (auto& snow : g.colSnow) snow->RGNSnowPlace(area.X, area.Y);
  }
}

}  // namespace stage
