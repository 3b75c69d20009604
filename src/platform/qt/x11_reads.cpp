/*
 * Wraps property and window-tree requests so that callers get plain vectors and values. The list
 * functions send in one loop and wait in a second, so entry i of the result belongs to window i.
 * The single-window overloads go through them with a list of one.
 */
#include "platform/qt/x11_reads.h"

namespace plat::x11 {

std::vector<std::vector<std::uint32_t>> Cardinals(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                                                  xcb_atom_t property) {
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  // The limit of 4096 counts 32-bit units, so at most 16384 bytes are read and a longer property
  // is cut there.
  for (xcb_window_t w : windows)
    cookies.push_back(xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
  // Sized before the replies arrive, so a failed request leaves an empty entry and shifts no
  // other.
  std::vector<std::vector<std::uint32_t>> out(windows.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    const auto reply = Take(xcb_get_property_reply, c, cookies[i]);
    if (reply != nullptr && reply->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      // The length is in bytes: 16 bytes make 4 values.
      out[i].assign(v, v + xcb_get_property_value_length(reply.get()) / 4);
    }
  }
  return out;
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  return Cardinals(c, std::vector<xcb_window_t>{w}, property).front();
}

bool HasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  // Asking for zero units transfers no value, yet the reply still carries the type, which is none
  // only when the property is absent.
  const auto reply =
      Take(xcb_get_property_reply, c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
  return reply != nullptr && reply->type != XCB_ATOM_NONE;
}

std::vector<std::vector<xcb_window_t>> Children(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_query_tree_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t w : windows) cookies.push_back(xcb_query_tree(c, w));
  std::vector<std::vector<xcb_window_t>> out(windows.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (const auto reply = Take(xcb_query_tree_reply, c, cookies[i])) {
      // The pointer leads into the reply, so the ids are copied out before it is freed.
      const xcb_window_t* kids = xcb_query_tree_children(reply.get());
      out[i].assign(kids, kids + xcb_query_tree_children_length(reply.get()));
    }
  }
  return out;
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w) {
  return Children(c, std::vector<xcb_window_t>{w}).front();
}

xcb_window_t Parent(xcb_connection_t* c, xcb_window_t w) {
  const auto reply = Take(xcb_query_tree_reply, c, xcb_query_tree(c, w));
  return reply != nullptr ? reply->parent : 0;
}

}  // namespace plat::x11
