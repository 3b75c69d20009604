// The version box and the exit command of the popup menu.
#include "stage/stage.h"

namespace stage {
namespace {

using plat::RGB;

void UnloadVersionBox(Game& g) {
  if (g.frm_Version) g.frm_Version->Unload();
}

}  // namespace

void mver_Click(Game& g) {
  // Created afresh each time it is shown.
  UnloadVersionBox(g);
  plat::PicturePtr icon = ProgramIcon(g);

  g.frm_Version = g.p.CreateForm({.name = "frm_Version",
                                  .caption = "バージョン情報",
                                  .border = plat::Border::FixedDialog,
                                  .width = 3945,
                                  .height = 1125,
                                  .backColor = RGB(240, 240, 240),
                                  .icon = icon});
  plat::Form& box = *g.frm_Version;

  plat::CommandButton* command1 = box.AddButton(
      {.name = "Command1", .caption = "OK", .left = 3075, .top = 480, .width = 795, .height = 345, .isDefault = true});

  // Texts: name, version, and a one-line hint for a new player.
  struct Text {
    const char* name;
    const char* caption;
    double left, top, width, height;
    plat::Font font;
  };
  const Text texts[] = {
      {"Label3", kAppTitle, 840, 120, 2175, 285, {"ＭＳ Ｐ明朝", 11.25, true}},
      {"Label2(1)", kVersionCaption, 1320, 525, 1515, 285, {"Times New Roman", 9.75, true}},
      {"Label1", "マウス左右で押し、上下で投げ！", 780, 930, 2775, 225, {"ＭＳ Ｐ明朝", 9, false}},
  };
  for (const Text& t : texts)
    box.AddLabel({.name = t.name,
                  .caption = t.caption,
                  .left = t.left,
                  .top = t.top,
                  .width = t.width,
                  .height = t.height,
                  .font = t.font,
                  .transparent = true});

  // The rule under the texts: three lines that run past the right edge, the
  // middle one in the line colour a form has by default, its text colour.
  box.AddLine({"Line1(2)", -135, 870, 10330, 870, RGB(255, 255, 255), 1});
  box.AddLine({"Line1(3)", -45, 885, 10330, 885, plat::vbWindowText, 2});
  box.AddLine({"Line1(4)", -60, 870, 10330, 870, RGB(255, 255, 255), 1});

  box.AddImage({"Image1", 180, 225, 480, 480, icon});

  command1->Click = [&g] { UnloadVersionBox(g); };
  box.QueryClose = [&g] { UnloadVersionBox(g); };

  const plat::ScreenInfo s = g.p.Screen();
  const double screenTop = s.screenPx.top * s.twipsPerPixelY;
  const double screenHeight = (s.screenPx.bottom - s.screenPx.top) * s.twipsPerPixelY;
  box.Move(CentredLeft(g, box.Width()), screenTop + (screenHeight - box.Height()) / 2);
  box.ShowModal();
}

void mend_Click(Game& g) {
  if (g.FrmBase.form) g.FrmBase.form->Unload();  // its timers stop with it
  if (g.frmCom) g.frmCom->Unload();
  if (g.frmPlayer) g.frmPlayer->Unload();
  g.p.End(plat::kExitOk);
}

}  // namespace stage
