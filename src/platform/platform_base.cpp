/*
 * Keeps a table of numbered regions, each entry marked with the window that owns it or 0 for the
 * caller, beside a second map from each shaped window to its handle. Most calls that take a handle
 * go through CallerOwned first, so an unknown or window-owned handle fails before anything
 * changes. An entry leaves the table by deletion, replacement or the end of its window, and its
 * map node then waits in spare_ for the next region to be made. Handle numbers are not reused,
 * even when the node is.
 */
#include "platform/platform_base.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace plat {
namespace {

// A null transform counts as identity, so callers may leave it out.
bool IsIdentity(const XFORM* x) {
  return x == nullptr ||
         (x->eM11 == 1.0f && x->eM12 == 0.0f && x->eM21 == 0.0f && x->eM22 == 1.0f && x->eDx == 0.0f && x->eDy == 0.0f);
}

}  // namespace

HRGN PlatformBase::Add(Region region) {
  if (!spare_) return Insert(Entry{std::move(region), 0});
  // The whole entry is replaced, which also clears an owner left over from a released window.
  spare_.mapped() = Entry{std::move(region), 0};
  return Insert(std::move(spare_));
}

HRGN PlatformBase::AddRect(const RECT& r) {
  // A confetti move makes and deletes a region per flake, and the window's
  // last shape is released once a step: a rectangle is written into the
  // storage of the last one deleted, and nothing is allocated.
  if (!spare_) return Insert(Entry{Region::FromRect(r), 0});
  Region::FromRect(r, spare_.mapped().region);
  // The spare node may have belonged to a window; without this reset the new handle would be
  // refused by CallerOwned.
  spare_.mapped().owner = 0;
  return Insert(std::move(spare_));
}

HRGN PlatformBase::Insert(Entry entry) {
  // Handles only grow, so a new one goes at the end.
  const HRGN h = next_++;
  regions_.emplace_hint(regions_.end(), h, std::move(entry));
  return h;
}

// A detached map node lets its key be rewritten, so the old storage returns under a fresh number
// without an allocation. The callers move spare_ in, which leaves it empty.
HRGN PlatformBase::Insert(std::map<HRGN, Entry>::node_type node) {
  const HRGN h = next_++;
  node.key() = h;
  regions_.insert(regions_.end(), std::move(node));
  return h;
}

// Returns null for an unknown handle, for 0 (numbering starts at 1) and for a handle a window
// owns.
PlatformBase::Entry* PlatformBase::CallerOwned(HRGN rgn) {
  auto it = regions_.find(rgn);
  if (it == regions_.end() || it->second.owner != 0) return nullptr;
  return &it->second;
}

HRGN PlatformBase::ExtCreateRegion(const XFORM* xform, std::uint32_t nCount, const void* data) {
  // Only the identity transform is needed; anything else is refused rather
  // than silently ignored.
  if (data == nullptr || !IsIdentity(xform) || nCount < sizeof(RGNDATAHEADER)) return 0;
  RGNDATAHEADER h;
  // The header is copied out because the caller's bytes need not be aligned for it.
  std::memcpy(&h, data, sizeof h);
  if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return 0;
  // The sum is done in 64 bits so that a huge count cannot wrap: 0x10000000 rectangles of 16 bytes
  // would come to 0 in 32 bits and pass the size test.
  const std::uint64_t need = sizeof(RGNDATAHEADER) + std::uint64_t(h.nCount) * sizeof(RECT);
  if (std::uint64_t(nCount) < need || std::uint64_t(h.nRgnSize) < std::uint64_t(h.nCount) * sizeof(RECT)) return 0;
  std::vector<RECT> rects(h.nCount);
  if (h.nCount != 0)
    std::memcpy(rects.data(), static_cast<const std::uint8_t*>(data) + sizeof(RGNDATAHEADER), h.nCount * sizeof(RECT));
  return Add(Region::FromRects(rects));
}

HRGN PlatformBase::CreateRectRgn(int left, int top, int right, int bottom) {
  // The corners may come in either order: (10, 20, 4, 5) makes the rectangle (4, 5, 10, 20).
  return AddRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
}

HRGN PlatformBase::CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return 0;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN PlatformBase::CreateEllipticRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return 0;
  return Add(Region::FromEllipse(*rect));
}

int PlatformBase::CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Entry* d = CallerOwned(dest);
  Entry* a = CallerOwned(src1);
  // RGN_COPY has no use for src2, so src1 stands in for it and an invalid src2 is no error in that
  // mode.
  Entry* b = mode == RGN_COPY ? a : CallerOwned(src2);
  if (d == nullptr || a == nullptr || b == nullptr || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  Region::Combine(a->region, b->region, mode, d->region);
  return d->region.Kind();
}

bool PlatformBase::DeleteObject(HRGN rgn) {
  if (CallerOwned(rgn) == nullptr) return false;
  // Only one node is kept: the previous spare is freed here. A spare is outside regions_, so it
  // does not count as live.
  spare_ = regions_.extract(rgn);
  return true;
}

int PlatformBase::SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) {
  const Region* region = nullptr;
  if (rgn != 0) {
    Entry* e = CallerOwned(rgn);
    if (e == nullptr) return 0;
    region = &e->region;
  }
  // The window takes its shape before the table changes, so a refusal leaves the caller owning the
  // handle and the old region in place.
  if (hwnd == 0 || !ApplyWindowShape(hwnd, region, redraw)) return 0;
  if (rgn == 0) {
    ReleaseWindow(hwnd);
    return 1;
  }
  regions_.at(rgn).owner = hwnd;
  // The window's entry stays and takes the new handle.
  auto [it, added] = windowRegion_.try_emplace(hwnd, rgn);
  if (!added) {
    // The old handle cannot be rgn itself, since a handle the window already owned was refused
    // above.
    spare_ = regions_.extract(it->second);
    it->second = rgn;
  }
  return 1;
}

int PlatformBase::GetWindowRgn(HWND hwnd, HRGN dest) {
  Entry* d = CallerOwned(dest);
  auto it = windowRegion_.find(hwnd);
  if (d == nullptr || it == windowRegion_.end()) return ERROR;
  // The caller gets a copy in its own region; the window keeps its handle.
  d->region = regions_.at(it->second).region;
  return d->region.Kind();
}

const Region* PlatformBase::WindowRegion(HWND hwnd) const {
  auto it = windowRegion_.find(hwnd);
  return it == windowRegion_.end() ? nullptr : &regions_.at(it->second).region;
}

// No owner test is made here, so a window-owned handle is found as well.
const Region* PlatformBase::RegionOf(HRGN rgn) const {
  auto it = regions_.find(rgn);
  return it == regions_.end() ? nullptr : &it->second.region;
}

void PlatformBase::ReleaseWindow(HWND hwnd) {
  auto it = windowRegion_.find(hwnd);
  if (it == windowRegion_.end()) return;
  // The handle is read from the window's entry before that entry is erased. The window itself is
  // not asked to change shape.
  spare_ = regions_.extract(it->second);
  windowRegion_.erase(it);
}

void PlatformBase::Randomize() {
  rng_.seed(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

// The shift leaves the top 53 bits, as many as a double holds exactly; the largest, 2^53 - 1,
// scales to just under 1.
double PlatformBase::Rnd() { return double(rng_() >> 11) * 0x1.0p-53; }

}  // namespace plat
