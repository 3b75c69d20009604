// Reads of the X server through xcb, the one set the platform uses: a reply
// owned and freed, a property of 32-bit values, and windows' children and
// parents. The requests for many windows go out together and their replies
// are collected after, one round trip in all; a window that went away
// meanwhile reads as nothing (its error is dropped).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace plat::x11 {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The reply to a request, owned; null when the request failed.
template <class T, class Cookie>
Reply<T> Take(T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**), xcb_connection_t* c, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  Reply<T> r(reply(c, cookie, &error));
  std::free(error);
  return r;
}

// A property of 32-bit values (CARDINAL, ATOM, WINDOW) of each window; empty
// where a window has none.
std::vector<std::vector<std::uint32_t>> Cardinals(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                                                  xcb_atom_t property);
std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property);
// Whether the window has the property at all (an empty list counts).
bool HasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property);

// The children of each window, bottom of the stack first.
std::vector<std::vector<xcb_window_t>> Children(xcb_connection_t* c, const std::vector<xcb_window_t>& windows);
std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w);
// The window's parent; 0 when it has none or is gone.
xcb_window_t Parent(xcb_connection_t* c, xcb_window_t w);

}  // namespace plat::x11
