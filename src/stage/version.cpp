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

  plat::FormSpec spec;
  spec.name = "frm_Version";
  spec.caption = "バージョン情報";
  spec.border = plat::Border::FixedDialog;
  spec.width = 3945;
  spec.height = 1125;
  spec.backColor = RGB(240, 240, 240);
  spec.icon = icon;
  g.frm_Version = g.p.CreateForm(spec);
  plat::Form& box = *g.frm_Version;

  plat::ButtonSpec ok;
  ok.name = "Command1";
  ok.caption = "OK";
  ok.left = 3075;
  ok.top = 480;
  ok.width = 795;
  ok.height = 345;
  ok.isDefault = true;
  plat::CommandButton* command1 = box.AddButton(ok);

  plat::LabelSpec name;
  name.name = "Label3";
  name.caption = "どすこい栗之助";
  name.left = 840;
  name.top = 120;
  name.width = 2175;
  name.height = 285;
  name.font = {"ＭＳ Ｐ明朝", 11.25, true};
  name.transparent = true;
  box.AddLabel(name);

  plat::LabelSpec version;
  version.name = "Label2(1)";
  version.caption = "Version 1.0.0";
  version.left = 1320;
  version.top = 525;
  version.width = 1515;
  version.height = 285;
  version.font = {"Times New Roman", 9.75, true};
  version.transparent = true;
  box.AddLabel(version);

  // The rule under the texts: three lines that run past the right edge.
  box.AddLine({"Line1(2)", -135, 870, 10330, 870, RGB(255, 255, 255), 1});
  box.AddLine({"Line1(3)", -45, 885, 10330, 885, RGB(128, 128, 128), 2});
  box.AddLine({"Line1(4)", -60, 870, 10330, 870, RGB(255, 255, 255), 1});

  plat::LabelSpec notice;
  notice.name = "Label1";
  notice.caption = "マウスを左右にふって押し、上下にはじいて投げ！";
  notice.left = 780;
  notice.top = 930;
  notice.width = 2775;
  notice.height = 225;
  notice.font = {"ＭＳ Ｐ明朝", 9, false};
  notice.transparent = true;
  box.AddLabel(notice);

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
  // Every error is ignored from here on: nothing may keep the program from
  // ending.
  auto attempt = [](auto&& step) {
    try {
      step();
    } catch (...) {
    }
  };
  attempt([&] {
    if (g.FrmBase.form) g.FrmBase.form->Unload();  // its timers stop with it
  });
  attempt([&] {
    if (g.frmCom) g.frmCom->Unload();
  });
  attempt([&] {
    if (g.frmPlayer) g.frmPlayer->Unload();
  });
  attempt([&] { g.frmMenu.loaded = false; });
  g.p.End();
}

}  // namespace stage
