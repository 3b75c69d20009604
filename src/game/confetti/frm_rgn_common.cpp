#include "confetti/frm_rgn_common.h"

namespace confetti {

plat::FormSpec FrmRGNCommonDesign(plat::COLORREF backColor) {
  plat::FormSpec design;
  design.name = "frmRGNCommon";
  design.caption = "Form2";
  design.border = plat::Border::None;
  // The owner places and sizes every instance before showing it.
  design.width = 3000;
  design.height = 3000;
  design.backColor = backColor;
  // Flakes must never swallow a click meant for what lies beneath them,
  // such as the message box that ends the celebration.
  design.clickThrough = true;
  return design;
}

std::unique_ptr<plat::Form> NewFrmRGNCommon(plat::Platform& p, plat::COLORREF backColor) {
  return p.CreateForm(FrmRGNCommonDesign(backColor));
}

}  // namespace confetti
