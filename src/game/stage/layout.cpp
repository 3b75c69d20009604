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
#include "stage/stage.h"

namespace stage {

void FollowWorkArea(Game& g) {
  if (!g.stageLaidOut) return;
  const std::int32_t B = GetWorkBottom(g);

  PlaceRing(g, B);
  PlaceGauge(g, B);
  PlaceMessageBox(g, B);

  const double middle = StageMiddle(g);
  const std::int32_t ground = GroundTop(g);
  const double dx = middle - g.stageMiddle;
  const double dy = double(ground) - double(g.nGroundTop);
  g.stageMiddle = middle;
  g.nGroundTop = ground;
  auto follow = [dx, dy](plat::Form& window) { window.Move(window.Left() + dx, window.Top() + dy); };

  plat::Form& boy = *g.frmPlayer;
  switch (g.boyStand) {
    case BoyStand::Centred: PlaceCentredOnGround(g, boy); break;
    case BoyStand::Riding: PlaceRidingBoy(g, B); break;
    case BoyStand::InBout: follow(boy); break;
  }
  follow(*g.frmCom);
  PlaceCentredOnGround(g, *g.FrmDisp);

  if (!g.colSnow.empty()) {
    const ConfettiArea area = CelebrationArea(g);
    for (auto& snow : g.colSnow) snow->RGNSnowPlace(area.X, area.Y);
  }
}

}  // namespace stage
