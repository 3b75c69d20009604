// The match flow: the message box's clicks, the bout set-up and start, the
// bout result and the match end with its clean-sweep celebration.
//
// Pauses block the thread; messages run only at the pumps marked here. Each
// step writes the state word after its last pump, so a click handled inside
// a step still sees the state the step started in.
#include <algorithm>

#include "bout/rules.h"
#include "platform/numbers.h"
#include "stage/rules.h"
#include "stage/stage.h"

namespace stage {
namespace {

const char* BoutLabel(std::int32_t played) {
  switch (played) {
    case 0: return "一回目";
    case 1: return "二回目";
    default: return "三回目";
  }
}

void Celebrate(Game& g) {
  for (plat::COLORREF colour : kConfettiColours) {
    auto snow = std::make_unique<confetti::cRGNSnow>(g.p);
    confetti::cRGNSnow& s = *snow;
    g.colSnow.push_back(std::move(snow));
    const ConfettiArea a = CelebrationArea(g);
    const ConfettiSettings& c = kCelebrationConfetti;
    s.RGNSnowInit(a.X, a.Y, a.w, a.h, c.nCount, colour, c.nSize, c.nSpeed, c.bMaru, c.bTumoru);
  }

  // The state word is tested only before each round; a click on the message
  // box runs StartBout inside one of the pumps and so ends the loop.
  while (g.sMatchState == MatchState::Waits) {
    if (g.colSnow.empty()) {  // ended from inside a pump; wait for the click
      g.p.WaitEvents(kConfettiPaceMs);
      continue;
    }
    // colSnow is indexed afresh after every pump: a handler run inside the
    // pump may have ended the celebration's objects already.
    for (std::size_t i = 0; i < g.colSnow.size(); ++i) {
      g.p.DoEvents();
      // While the menu or the version box is open the confetti stands still;
      // nothing else waits for them.
      while (g.p.MenuOpen() || (g.frm_Version && g.frm_Version->Loaded())) g.p.WaitEvents(kMenuOrBoxLookMs);
      if (i < g.colSnow.size()) g.colSnow[i]->RGNSnowMove();
      g.p.Sleep(kConfettiPaceMs);
    }
  }

  for (auto& s : g.colSnow) s->RGNSnowEnd();
  g.colSnow.clear();
}

}  // namespace

void FrmMbox_MouseDown(Game& g, int button) {
  if (button == plat::vbRightButton) {
    ShowPopupMenu(g);
    return;
  }
  // A click handled inside the pump of a running step runs its step nested
  // in that one. A storm of clicks would nest without bound and exhaust the
  // stack; beyond this depth a click is dropped.
  constexpr int kMaxNestedClicks = 16;
  if (g.mboxClickDepth >= kMaxNestedClicks) return;
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(++depth) {}
    ~Depth() { --d; }
  } depth(g.mboxClickDepth);

  if (g.sMatchState == MatchState::Waits) {
    StartBout(g);
  } else if (g.sMatchState == MatchState::Wait) {
    StartSequence(g);
  }
}

void StartSequence(Game& g) {
  g.FrmMbox.Label2->SetVisible(false);
  g.FrmMbox.Label1->SetCaption("はっけよい");
  g.p.DoEvents();
  g.p.Sleep(kReadyMs);
  g.FrmMbox.Label1->SetCaption("のこった！");
  g.FrmDisp->Hide();
  g.frmPlayer->Show();
  g.frmCom->Show();
  g.p.DoEvents();
  g.FrmBase.Timer2->SetEnabled(true);
  g.sMatchState = MatchState::Play;
}

void StartBout(Game& g) {
  const std::int32_t played = g.nWins + g.nLosses;
  const std::size_t nth = std::size_t(std::clamp<std::int32_t>(played, 0, kBoutsPerMatch - 1));
  g.nBearPower = bout::kBearPowerByBout[nth];
  g.frmMenu.mSyouhai = TallyText(g.nWins, g.nLosses);

  g.nBoyStreak = 0;
  g.nBearStreak = 0;
  g.frmPow.Picture1->SetWidth(g.TPPY());

  const std::int32_t B = GetWorkBottom(g);
  const double middle = StageMiddle(g);
  g.stageMiddle = middle;

  plat::Form& boy = *g.frmPlayer;
  g.SetPose(sprites::kBoyReady, boy);
  g.nGroundTop = GroundTopFor(g, B, boy.Height());
  boy.Move(BoyStartLeft(middle, boy.Width()), g.nGroundTop);
  g.boyStand = BoyStand::InBout;
  boy.Hide();

  plat::Form& bear = *g.frmCom;
  g.SetPose(sprites::kBearReady, bear);
  bear.Move(BearStartLeft(middle), g.nGroundTop);
  bear.Hide();

  plat::Form& faceOff = *g.FrmDisp;
  g.SetPose(sprites::kFaceOff, faceOff);
  PlaceCentredOnGround(g, faceOff);
  faceOff.Show();

  g.FrmMbox.Label1->SetCaption(BoutLabel(played));
  g.FrmMbox.Label2->SetVisible(true);
  g.FrmMbox.form->Show();
  g.p.DoEvents();
  g.sMatchState = MatchState::Wait;
}

const char* StateWord(MatchState s) {
  switch (s) {
    case MatchState::Waits: return "waits";
    case MatchState::Wait: return "wait";
    case MatchState::Play: return "play";
  }
  return "?";
}

void EndBout(Game& g, bout::Winner winner) {
  g.p.Sleep(kBeforeResultMs);
  if (winner == bout::Winner::Player) {
    g.FrmMbox.Label1->SetCaption("栗之助の勝ち");
    g.FrmMbox.form->Show();
    g.nWins += 1;
  } else {
    g.FrmMbox.Label1->SetCaption("熊さんの勝ち");
    g.FrmMbox.form->Show();
    g.nLosses += 1;
  }
  g.frmMenu.mSyouhai = TallyText(g.nWins, g.nLosses);
  g.p.DoEvents();
  g.p.Sleep(kResultMs);
  if (g.nWins + g.nLosses >= kBoutsPerMatch) {
    EndMatch(g);
  } else {
    StartBout(g);
  }
}

void EndMatch(Game& g) {
  plat::Form& boy = *g.frmPlayer;
  if (g.nWins == kBoutsPerMatch) {
    g.FrmMbox.Label1->SetCaption("栗之助全勝");
    g.p.DoEvents();
    g.p.Sleep(kSweepMs);
    g.frmCom->Hide();
    g.FrmMbox.Label1->SetCaption("つよいぞ栗之助");
    g.FrmMbox.Label2->SetVisible(true);
    g.SetPose(sprites::kBoyRiding, boy);
    // The taller pose stands on the same ground; nGroundTop stays. B is read
    // after the pump, which may have brought a new work area.
    PlaceRidingBoy(g, GetWorkBottom(g));
    g.boyStand = BoyStand::Riding;
    g.p.DoEvents();
    boy.Activate();
    g.nWins = 0;
    g.nLosses = 0;
    g.sMatchState = MatchState::Waits;
    Celebrate(g);
    g.nWins = 0;
    g.nLosses = 0;
    return;
  }

  g.frmCom->Hide();
  g.SetPose(sprites::kBoyFront, boy);
  PlaceCentredOnGround(g, boy);
  g.boyStand = BoyStand::Centred;
  g.p.DoEvents();
  g.FrmMbox.Label1->SetCaption(g.frmMenu.mSyouhai);
  g.FrmMbox.Label2->SetVisible(true);
  g.sMatchState = MatchState::Waits;
  g.nWins = 0;
  g.nLosses = 0;
}

}  // namespace stage
