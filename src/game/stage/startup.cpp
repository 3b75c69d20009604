// Start-up: the window roster, the stage laid out on the work area, the
// popup menu and the ring's right-click.
#include <string>

#include "assets/assets.h"
#include "bout/bout.h"
#include "bout/rules.h"
#include "platform/bmp.h"
#include "platform/numbers.h"
#include "sprites/outlines.h"
#include "stage/stage.h"

namespace stage {
namespace {

using plat::RGB;

// Creates the stage's windows hidden, then lays them out and shows the ones a waiting match needs,
// and answers the ring's right-click. CreateForms must run before FrmBase_Load, which dereferences
// the forms and controls it made. Both work on the shared Game object, which the event handlers
// capture by reference, so it must outlive them. FrmBase_Load ends in the waiting state, and
// control then comes back through those handlers.
constexpr char kStageCaption[] = "Form1";

// The spec names no size, so such a form is 0 twips wide and high until something sizes it.
std::unique_ptr<plat::Form> NewStageForm(Game& g, const char* name, plat::PicturePtr icon = nullptr) {
  return g.p.CreateForm(
      {.name = name, .caption = kStageCaption, .border = plat::Border::None, .icon = std::move(icon)});
}

}  // namespace

// Null when the bytes do not decode; a form given a null icon simply has none.
plat::PicturePtr ProgramIcon(Game& g) {
  const auto bytes = assets::IconBmp();
  auto bitmap = plat::DecodeBmp(bytes.data(), bytes.size());
  return bitmap ? g.p.LoadPicture(*bitmap) : nullptr;
}

std::string TallyText(std::int32_t wins, std::int32_t losses) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + string.
  std::string text = " ";
  text += std::to_string(wins);
  text += "勝 ";
  text += std::to_string(losses);
  text += "負";
  return text;
}

void CreateForms(Game& g) {
  plat::PicturePtr icon = ProgramIcon(g);

  // The ring owns both bout timers.
  g.FrmBase.form = NewStageForm(g, "FrmBase", icon);
  // Timers are created disabled, so wiring Tick below starts nothing.
  g.FrmBase.Timer1 = g.FrmBase.form->AddTimer("Timer1", bout::kTickMs);
  g.FrmBase.Timer2 = g.FrmBase.form->AddTimer("Timer2", bout::kTickMs);
  g.FrmBase.Timer1->Tick = [&g] { bout::Timer1_Timer(g); };
  g.FrmBase.Timer2->Tick = [&g] { bout::Timer2_Timer(g); };
  g.FrmBase.form->MouseDown = [&g](int button) { FrmBase_MouseDown(g, button); };

  // The gauge: a green bar behind the five boxes of its outline.
  g.frmPow.form = NewStageForm(g, "frmPow");
  g.frmPow.Picture1 =
      g.frmPow.form->AddPictureBox({.name = "Picture1", .width = g.TPPY(), .height = 255, .backColor = RGB(0, 255, 0)});

  // The message box: a plain rectangle of its design size with two labels.
  g.FrmMbox.form = g.p.CreateForm({.name = "FrmMbox", .caption = kStageCaption, .width = 1575, .height = 390});
  // Label1 is taller than the window, so its bottom border is cut off.
  g.FrmMbox.Label1 = g.FrmMbox.form->AddLabel({.name = "Label1",
                                               .width = 1575,
                                               .height = 495,
                                               .font = {"ＭＳ Ｐ明朝", 9.75, true},
                                               .align = plat::Align::Center,
                                               .border = true});
  g.FrmMbox.Label2 = g.FrmMbox.form->AddLabel({.name = "Label2",
                                               .caption = "Click!",
                                               .left = 1080,
                                               .top = 240,
                                               .width = 375,
                                               .height = 135,
                                               .font = {"Arial", 6.75, false}});
  // Label1 covers the whole 1575 × 390 client area and a form's own MouseDown skips clicks on
  // controls, so the labels must carry the handler.
  g.FrmMbox.Label1->MouseDown = [&g](int button) { FrmMbox_MouseDown(g, button); };
  g.FrmMbox.Label2->MouseDown = [&g](int button) { FrmMbox_MouseDown(g, button); };

  g.frmPlayer = NewStageForm(g, "frmPlayer");
  g.frmCom = NewStageForm(g, "frmCom");
  g.FrmDisp = NewStageForm(g, "FrmDisp");

  // The way back from the bout code to the match flow.
  g.BoutEnded = [&g](bout::Winner winner) { EndBout(g, winner); };
  g.p.ScreenChanged = [&g] { FollowWorkArea(g); };
}

void FrmBase_Load(Game& g) {
  // Before the first reading of the work area the stage stands on.
  g.p.SetStageWidth(StageWidth(g));
  const double tppy = g.TPPY();
  // Read once, so ring, gauge, message box and ground line all hang from the same bottom.
  const std::int32_t B = GetWorkBottom(g);

  g.p.Randomize();
  sprites::RGN_LoadData();

  plat::Form& ring = *g.FrmBase.form;
  g.SetPose(sprites::kRing, ring);
  PlaceRing(g, B);
  ring.Show();

  plat::Form& pow = *g.frmPow.form;
  g.SetPose(sprites::kGauge, pow);
  PlaceGauge(g, B);
  g.frmPow.Picture1->SetWidth(tppy);
  pow.Show();

  plat::Form& mbox = *g.FrmMbox.form;
  PlaceMessageBox(g, B);

  plat::Form& boy = *g.frmPlayer;
  g.SetPose(sprites::kBoyFront, boy);
  // Needs the pose set first, as the height counts. With B = 11400, a height of 1500 and 15 twips
  // a pixel: 11400 − 1500 − 75 = 9825.
  g.nGroundTop = GroundTopFor(g, B, boy.Height());
  PlaceCentredOnGround(g, boy);
  g.boyStand = BoyStand::Centred;
  boy.Show();

  plat::Form& bear = *g.frmCom;
  g.SetPose(sprites::kBearReady, bear);
  g.stageMiddle = StageMiddle(g);
  // The bear takes the top edge worked out from the boy's height, not from its own. It is placed
  // but stays hidden here, as does the face-off figure.
  bear.Move(BearStartLeft(g.stageMiddle), g.nGroundTop);

  plat::Form& faceOff = *g.FrmDisp;
  g.SetPose(sprites::kFaceOff, faceOff);
  PlaceCentredOnGround(g, faceOff);

  g.nWins = 0;
  g.nLosses = 0;
  // The menu shows this stored text, not the counters, so a changed count needs a new text.
  g.frmMenu.mSyouhai = TallyText(g.nWins, g.nLosses);

  g.FrmMbox.Label1->SetCaption("熊さんと相撲");
  g.FrmMbox.Label2->SetVisible(true);
  mbox.Show();

  g.sMatchState = MatchState::Waits;
  // Raised last, when every window has its place.
  g.stageLaidOut = true;
}

void ShowPopupMenu(Game& g) {
  std::vector<plat::MenuItem> mpop;
  plat::MenuItem mNow{"mNow", "今の成績", {}, nullptr};
  // Choosing the tally entry does nothing.
  mNow.submenu.push_back(plat::MenuItem{"mSyouhai", g.frmMenu.mSyouhai, {}, [] {}});
  mpop.push_back(std::move(mNow));
  mpop.push_back(plat::MenuItem{"sep002", "-", {}, nullptr});
  mpop.push_back(plat::MenuItem{"mver", "バージョン情報", {}, [&g] { mver_Click(g); }});
  mpop.push_back(plat::MenuItem{"sep001", "-", {}, nullptr});
  mpop.push_back(plat::MenuItem{"mend", "終了", {}, [&g] { mend_Click(g); }});
  // Returns at once and a pick runs later, when mpop is gone, so the handlers may capture g but no
  // local.
  g.p.PopupMenu(mpop);
}

void FrmBase_MouseDown(Game& g, int button) {
  // Other buttons on the ring do nothing.
  if (button == plat::vbRightButton) ShowPopupMenu(g);
}

}  // namespace stage
