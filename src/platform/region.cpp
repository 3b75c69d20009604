#include "platform/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat {
namespace {

using Spans = std::vector<std::pair<int, int>>;  // [left, right) sorted, disjoint, not touching

// The spans of a banded region in the row band [y0, y1), which lies inside
// one band of the region or in a gap between bands.
Spans SpansAt(const std::vector<RECT>& rects, int y) {
  // Band bottoms rise through the list, so the band holding y is found by
  // bisection.
  auto it = std::partition_point(rects.begin(), rects.end(), [y](const RECT& r) { return r.bottom <= y; });
  Spans out;
  for (; it != rects.end() && it->top <= y; ++it) out.emplace_back(it->left, it->right);
  return out;
}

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

// Whether x lies in s, for x rising from call to call; i is the cursor.
bool InSpansFrom(const Spans& s, std::size_t& i, int x) {
  while (i < s.size() && s[i].second <= x) ++i;
  return i < s.size() && s[i].first <= x;
}

Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
  std::vector<int> xs;
  for (auto [l, r] : a) xs.insert(xs.end(), {l, r});
  for (auto [l, r] : b) xs.insert(xs.end(), {l, r});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  std::size_t ia = 0, ib = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const bool ina = InSpansFrom(a, ia, xs[i]);
    const bool inb = InSpansFrom(b, ib, xs[i]);
    bool in = false;
    switch (mode) {
      case RGN_AND: in = ina && inb; break;
      case RGN_OR: in = ina || inb; break;
      case RGN_XOR: in = ina != inb; break;
      case RGN_DIFF: in = ina && !inb; break;
      default: in = ina; break;
    }
    if (in) out.emplace_back(xs[i], xs[i + 1]);
  }
  return Normalise(out);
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
    // Merge with the previous band when it touches and has the same spans.
    bool same = prevEnd > prevStart && out[prevStart].bottom == y0 && prevEnd - prevStart == s.size();
    for (std::size_t k = 0; same && k < s.size(); ++k)
      same = out[prevStart + k].left == s[k].first && out[prevStart + k].right == s[k].second;
    if (same) {
      for (std::size_t k = prevStart; k < prevEnd; ++k) out[k].bottom = y1;
      continue;
    }
    prevStart = out.size();
    for (auto [l, r] : s) out.push_back(RECT{l, y0, r, y1});
    prevEnd = out.size();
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

// Every y in [lo, hi] at which the banded list rects may change.
void BandEdges(const std::vector<RECT>& rects, int lo, int hi, std::vector<int>& ys) {
  auto first = std::partition_point(rects.begin(), rects.end(), [lo](const RECT& r) { return r.bottom < lo; });
  auto last = std::partition_point(first, rects.end(), [hi](const RECT& r) { return r.top <= hi; });
  for (auto it = first; it != last; ++it) {
    if (it->top >= lo) ys.push_back(it->top);
    if (it->bottom <= hi) ys.push_back(it->bottom);
  }
}

}  // namespace

Region Region::FromRect(const RECT& r) {
  Region out;
  if (r.left < r.right && r.top < r.bottom) out.rects_.push_back(r);
  return out;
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
    if (prevEnd > prevStart && rects_[prevStart].bottom == rects_[start].top && prevEnd - prevStart == end - start) {
      bool same = true;
      for (std::size_t k = 0; same && k < end - start; ++k)
        same = rects_[prevStart + k].left == rects_[start + k].left && rects_[prevStart + k].right == rects_[start + k].right;
      if (same) return false;
    }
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
  const int aTop = a.rects_.front().top, aBottom = a.rects_.back().bottom;
  const int bTop = b.rects_.front().top, bBottom = b.rects_.back().bottom;
  int lo = std::min(aTop, bTop), hi = std::max(aBottom, bBottom);
  if (mode == RGN_AND) {
    lo = std::max(aTop, bTop);
    hi = std::min(aBottom, bBottom);
    if (lo >= hi) return Region{};
  } else if (mode == RGN_DIFF) {
    lo = aTop;
    hi = aBottom;
  }
  // Only rows in [lo, hi) can hold a pixel of the result; looking at those
  // alone keeps a small shape against a large pile cheap. lo and hi are
  // edges of a or b, so no band is cut short.
  std::vector<int> edges;
  BandEdges(a.rects_, lo, hi, edges);
  BandEdges(b.rects_, lo, hi, edges);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  Region out;
  out.rects_ = Band(edges, [&](int y) {
    return CombineSpans(SpansAt(a.rects_, y), SpansAt(b.rects_, y), mode);
  });
  return out;
}

}  // namespace plat
