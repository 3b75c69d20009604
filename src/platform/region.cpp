#include "platform/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace plat {
namespace {

using Spans = std::vector<std::pair<int, int>>;  // [left, right) sorted, disjoint, not touching

Spans Normalise(Spans s) {
  std::sort(s.begin(), s.end());
  Spans out;
  for (auto [l, r] : s) {
    if (l >= r) continue;
    if (!out.empty() && l <= out.back().second) {
      out.back().second = std::max(out.back().second, r);
    } else {
      out.emplace_back(l, r);
    }
  }
  return out;
}

// True when the band [start, end) of rects follows the band [prevStart,
// prevEnd) right after it in the list, touching it, with the same spans: the
// two are one band.
bool JoinsBandAbove(const std::vector<RECT>& rects, std::size_t prevStart, std::size_t prevEnd, std::size_t start,
                    std::size_t end) {
  if (prevEnd <= prevStart || prevEnd != start || prevEnd - prevStart != end - start) return false;
  if (rects[prevStart].bottom != rects[start].top) return false;
  for (std::size_t k = 0; k < end - start; ++k)
    if (rects[prevStart + k].left != rects[start + k].left || rects[prevStart + k].right != rects[start + k].right)
      return false;
  return true;
}

// The rectangles of out from start on are a band just made, ending at y1:
// it joins the band above, [prevStart, prevEnd), when JoinsBandAbove says
// so, and otherwise becomes the band above the next one.
void EndBand(std::vector<RECT>& out, std::size_t& prevStart, std::size_t& prevEnd, std::size_t start, int y1) {
  if (out.size() == start) return;
  if (JoinsBandAbove(out, prevStart, prevEnd, start, out.size())) {
    for (std::size_t k = prevStart; k < prevEnd; ++k) out[k].bottom = y1;
    out.resize(start);
    return;
  }
  prevStart = start;
  prevEnd = out.size();
}

// Builds the banded list from a function giving the spans of each row band.
// edges: every y at which either input may change, sorted and unique.
template <typename F>
std::vector<RECT> Band(const std::vector<int>& edges, F spansOf) {
  std::vector<RECT> out;
  std::size_t prevStart = 0, prevEnd = 0;  // the last band in out
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int y0 = edges[i], y1 = edges[i + 1];
    const Spans s = spansOf(y0);
    if (s.empty()) continue;
    const std::size_t start = out.size();
    for (auto [l, r] : s) out.push_back(RECT{l, y0, r, y1});
    EndBand(out, prevStart, prevEnd, start, y1);
  }
  return out;
}

std::vector<int> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b = {}) {
  std::vector<int> ys;
  for (const RECT& r : a) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECT& r : b) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  return ys;
}

// One pass over the bands of two banded lists, top to bottom, as the
// window system's own region code does: the rows where one list has a band
// and the other has none take that band's spans; the rows where both have
// one take a merge of the two span lists. Each output band is coalesced with
// the one above it when they touch and have the same spans.
class BandMerger {
 public:
  BandMerger(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode, std::vector<RECT>& out)
      : a_(a), b_(b), mode_(mode), out_(out) {}

  void Run() {
    std::size_t ia = 0, ib = 0;
    // Bands above the other list's first band cannot reach the result of
    // AND, nor b's of DIFF.
    if (mode_ == RGN_AND) {
      ia = FirstBandBelow(a_, b_.front().top);
      ib = FirstBandBelow(b_, a_.front().top);
    } else if (mode_ == RGN_DIFF) {
      ib = FirstBandBelow(b_, a_.front().top);
    }
    const bool keepA = mode_ != RGN_AND;                     // rows of a alone
    const bool keepB = mode_ == RGN_OR || mode_ == RGN_XOR;  // rows of b alone
    // Grown by doubling: a region built up one rectangle at a time passes
    // through the same two buffers, each merge writing into the other.
    const std::size_t need = a_.size() + b_.size();
    if (out_.capacity() < need) out_.reserve(std::max(need, 2 * out_.capacity()));
    // The bands of the list that starts first which end before the other
    // begins come out as they are: one copy, no band of them to merge.
    if (ia < a_.size() && ib < b_.size()) {
      if (keepA && a_[ia].top < b_[ib].top) {
        CopyAbove(a_, ia, b_[ib].top);
      } else if (keepB && b_[ib].top < a_[ia].top) {
        CopyAbove(b_, ib, a_[ia].top);
      }
    }
    int y = std::numeric_limits<int>::max();
    if (ia < a_.size()) y = a_[ia].top;
    if (ib < b_.size()) y = std::min(y, b_[ib].top);
    while (ia < a_.size() && ib < b_.size()) {
      const std::size_t aEnd = BandEnd(a_, ia), bEnd = BandEnd(b_, ib);
      const int aTop = std::max(a_[ia].top, y), aBottom = a_[ia].bottom;
      const int bTop = std::max(b_[ib].top, y), bBottom = b_[ib].bottom;
      int y2 = 0;
      if (aTop < bTop) {
        y2 = std::min(aBottom, bTop);
        if (keepA) Copy(a_, ia, aEnd, aTop, y2);
      } else if (bTop < aTop) {
        y2 = std::min(bBottom, aTop);
        if (keepB) Copy(b_, ib, bEnd, bTop, y2);
      } else {
        y2 = std::min(aBottom, bBottom);
        Merge(ia, aEnd, ib, bEnd, aTop, y2);
      }
      if (y2 == aBottom) ia = aEnd;
      if (y2 == bBottom) ib = bEnd;
      y = y2;
    }
    // What is left of one list once the other has run out.
    if (keepA) CopyRest(a_, ia, y);
    if (keepB) CopyRest(b_, ib, y);
  }

 private:
  // The first rectangle of the first band ending below y: band bottoms rise
  // through the list, and a band's rectangles share theirs.
  static std::size_t FirstBandBelow(const std::vector<RECT>& rects, int y) {
    return std::size_t(std::partition_point(rects.begin(), rects.end(), [y](const RECT& r) { return r.bottom <= y; }) -
                       rects.begin());
  }

  static std::size_t BandEnd(const std::vector<RECT>& rects, std::size_t i) {
    std::size_t e = i + 1;
    while (e < rects.size() && rects[e].top == rects[i].top) ++e;
    return e;
  }

  void Copy(const std::vector<RECT>& src, std::size_t i, std::size_t end, int y0, int y1) {
    const std::size_t start = out_.size();
    for (; i < end; ++i) out_.push_back(RECT{src[i].left, y0, src[i].right, y1});
    EndBand(out_, prevStart_, prevEnd_, start, y1);
  }

  // The bands of src from rectangle i on, the first cut to start at y. Only
  // that first one can join the band above it: the rest follow it in src,
  // where no two bands join.
  void CopyRest(const std::vector<RECT>& src, std::size_t i, int y) {
    if (i >= src.size()) return;
    const std::size_t end = BandEnd(src, i);
    Copy(src, i, end, std::max(src[i].top, y), src[i].bottom);
    AppendBands(src, end, src.size());
  }

  // Moves i past the bands of src that end at or above y, copied as they
  // are; out_ is empty, so none joins a band above.
  void CopyAbove(const std::vector<RECT>& src, std::size_t& i, int y) {
    const std::size_t end = FirstBandBelow(src, y);
    AppendBands(src, i, end);
    i = end;
  }

  // Whole bands of src, rectangles [from, to), appended unchanged.
  void AppendBands(const std::vector<RECT>& src, std::size_t from, std::size_t to) {
    if (from >= to) return;
    out_.insert(out_.end(), src.begin() + std::ptrdiff_t(from), src.begin() + std::ptrdiff_t(to));
    prevEnd_ = out_.size();
    prevStart_ = prevEnd_ - 1;
    while (prevStart_ > 0 && out_[prevStart_ - 1].top == out_[prevEnd_ - 1].top) --prevStart_;
  }

  bool In(bool inA, bool inB) const {
    switch (mode_) {
      case RGN_AND: return inA && inB;
      case RGN_OR: return inA || inB;
      case RGN_XOR: return inA != inB;
      default: return inA && !inB;  // RGN_DIFF
    }
  }

  // The rows [y0, y1) where a band of a and one of b lie: a sweep over the
  // left and right edges of both span lists, left to right.
  void Merge(std::size_t ia, std::size_t aEnd, std::size_t ib, std::size_t bEnd, int y0, int y1) {
    constexpr int kNone = std::numeric_limits<int>::max();
    const std::size_t start = out_.size();
    bool inA = false, inB = false, in = false;
    int left = 0;
    while (true) {
      const int xa = ia < aEnd ? (inA ? a_[ia].right : a_[ia].left) : kNone;
      const int xb = ib < bEnd ? (inB ? b_[ib].right : b_[ib].left) : kNone;
      const int x = std::min(xa, xb);
      if (x == kNone) break;
      if (xa == x) {
        if (inA) ++ia;
        inA = !inA;
      }
      if (xb == x) {
        if (inB) ++ib;
        inB = !inB;
      }
      const bool now = In(inA, inB);
      if (now == in) continue;
      if (now) {
        left = x;
      } else {
        out_.push_back(RECT{left, y0, x, y1});
      }
      in = now;
    }
    EndBand(out_, prevStart_, prevEnd_, start, y1);
  }

  const std::vector<RECT>& a_;
  const std::vector<RECT>& b_;
  const int mode_;
  std::vector<RECT>& out_;
  std::size_t prevStart_ = 0, prevEnd_ = 0;  // the last band in out_
};

}  // namespace

Region Region::FromRect(const RECT& r) {
  Region out;
  FromRect(r, out);
  return out;
}

void Region::FromRect(const RECT& r, Region& out) {
  out.rects_.clear();
  if (r.left < r.right && r.top < r.bottom) out.rects_.push_back(r);
}

Region Region::FromRects(const std::vector<RECT>& rects) {
  std::vector<RECT> nonEmpty;
  for (const RECT& r : rects)
    if (r.left < r.right && r.top < r.bottom) nonEmpty.push_back(r);
  Region out;
  out.rects_ = Band(Edges(nonEmpty), [&](int y) {
    Spans s;
    for (const RECT& r : nonEmpty)
      if (r.top <= y && y < r.bottom) s.emplace_back(r.left, r.right);
    return Normalise(s);
  });
  return out;
}

Region Region::FromEllipse(const RECT& rc) {
  // Normalise a rectangle given right-to-left or bottom-to-top.
  const int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
  const int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
  if (l == r || t == b) return Region{};
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  const double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  std::vector<RECT> rows;
  for (int y = t; y < b; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    const double k = 1.0 - dy * dy;
    if (k < 0) continue;
    const double half = rx * std::sqrt(k);
    // Pixel columns whose centres lie inside the ellipse on this row.
    const int x0 = int(std::ceil(cx - half - 0.5));
    const int x1 = int(std::floor(cx + half - 0.5)) + 1;
    if (x0 < x1) rows.push_back(RECT{x0, y, x1, y + 1});
  }
  return FromRects(rows);
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::Kind() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_)
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return true;
  return false;
}

bool Region::Valid() const {
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const RECT& r = rects_[i];
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (i == 0) continue;
    const RECT& p = rects_[i - 1];
    if (r.top == p.top) {
      if (r.bottom != p.bottom || r.left <= p.right) return false;
    } else if (r.top < p.bottom) {
      return false;  // bands overlap or are out of order
    }
  }
  // Touching bands with equal edges would have been merged.
  std::size_t start = 0;
  std::size_t prevStart = 0, prevEnd = 0;
  while (start < rects_.size()) {
    std::size_t end = start;
    while (end < rects_.size() && rects_[end].top == rects_[start].top) ++end;
    if (JoinsBandAbove(rects_, prevStart, prevEnd, start, end)) return false;
    prevStart = start;
    prevEnd = end;
    start = end;
  }
  return true;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  if (a.Empty()) return mode == RGN_AND || mode == RGN_DIFF ? Region{} : b;
  if (b.Empty()) return mode == RGN_AND ? Region{} : a;
  Region out;
  BandMerger(a.rects_, b.rects_, mode, out.rects_).Run();
  return out;
}

void Region::Combine(const Region& a, const Region& b, int mode, Region& out) {
  if (mode == RGN_COPY || a.Empty() || b.Empty()) {
    out = Combine(a, b, mode);
    return;
  }
  // The merge reads a and b to the end, so it writes elsewhere; what out
  // held becomes the next merge's room.
  thread_local std::vector<RECT> room;
  room.clear();
  BandMerger(a.rects_, b.rects_, mode, room).Run();
  out.rects_.swap(room);
}

}  // namespace plat
