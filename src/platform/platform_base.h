// What every platform shares: the region services (a table of live region
// handles, the window ownership rule, and the count of live handles that
// lets a test prove that none is lost) and the random generator.
//
// Ownership: a handle made by one of the Create calls belongs to its maker
// until DeleteObject or a successful SetWindowRgn. After SetWindowRgn the
// window owns it; the handle stays live (it still counts) but only the
// window may release it, which happens when the window gets another region
// or goes away (ReleaseWindow). Passing a window-owned handle to any region
// call is a programming error the table reports as a failure.
#pragma once

#include <map>
#include <optional>
#include <random>

#include "platform/platform.h"
#include "platform/region.h"

namespace plat {

class PlatformBase : public Platform {
 public:
  HRGN ExtCreateRegion(const XFORM* xform, std::uint32_t nCount, const void* data) override;
  HRGN CreateRectRgn(int left, int top, int right, int bottom) override;
  HRGN CreateRectRgnIndirect(const RECT* rect) override;
  HRGN CreateEllipticRgnIndirect(const RECT* rect) override;
  int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) override;
  bool DeleteObject(HRGN rgn) override;
  int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) override;
  int GetWindowRgn(HWND hwnd, HRGN dest) override;

  // Seeds the generator from the clocks.
  void Randomize() override;
  // 53 random bits: exactly uniform on [0, 1), never 1.
  double Rnd() override;

  // Every live handle, whoever owns it.
  int LiveRegionCount() const { return int(regions_.size()); }
  // The live handles that windows own.
  int WindowOwnedRegionCount() const { return int(windowRegion_.size()); }
  // The region a window holds, if any (for tests and the platforms).
  const Region* WindowRegion(HWND hwnd) const;
  // The region behind a caller-owned handle (for tests).
  const Region* RegionOf(HRGN rgn) const;

 protected:
  // Gives the window its new shape (null: no shape, the full rectangle).
  // Returns false when the window does not exist or the window system
  // refuses; the table then leaves ownership unchanged.
  virtual bool ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) = 0;
  // A platform calls this when a window goes away: its region is released.
  void ReleaseWindow(HWND hwnd);

 private:
  struct Entry {
    Region region;
    HWND owner = 0;  // 0: the caller's
  };
  HRGN Add(Region region);
  HRGN AddRect(const RECT& r);
  HRGN Insert(Entry entry);
  HRGN Insert(std::map<HRGN, Entry>::node_type node);
  Entry* CallerOwned(HRGN rgn);

  std::map<HRGN, Entry> regions_;
  std::map<HRGN, Entry>::node_type spare_;  // the last deleted or released region's node, for the next
  std::map<HWND, HRGN> windowRegion_;
  HRGN next_ = 1;
  std::mt19937_64 rng_;
};

}  // namespace plat
