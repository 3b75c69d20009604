#include "confetti/frm_rgn_common.h"

namespace confetti {

plat::FormSpec FrmRGNCommonSpec(plat::COLORREF backColor) {
  plat::FormSpec spec;
  spec.name = "frmRGNCommon";
  spec.caption = "Form2";
  spec.border = plat::Border::None;
  // The owner places and sizes every instance before showing it.
  spec.width = 3000;
  spec.height = 3000;
  spec.backColor = backColor;
  return spec;
}

std::unique_ptr<plat::Form> NewFrmRGNCommon(plat::Platform& p, plat::COLORREF backColor) {
  return p.CreateForm(FrmRGNCommonSpec(backColor));
}

}  // namespace confetti
