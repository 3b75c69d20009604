// frmRGNCommon: the window of a confetti object. A borderless form of one
// solid colour with no taskbar or pager entry and no controls; the region set
// on it is all that shows. Every window an object owns is a new instance,
// created hidden.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace confetti {

// The form as designed, in the given background colour.
plat::FormSpec FrmRGNCommonDesign(plat::COLORREF backColor);

// A new, hidden instance in the given colour.
std::unique_ptr<plat::Form> NewFrmRGNCommon(plat::Platform& p, plat::COLORREF backColor);

}  // namespace confetti
