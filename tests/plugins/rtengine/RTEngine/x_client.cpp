/*
 * Acts on the display named by DISPLAY as a separate X client, opening and closing its own
 * connection in each call, and reports a failed connection as false or no pixels.
 */
#include "tests/plugins/rtengine/RTEngine/x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wxdisplay {

bool sendDeleteWindow(unsigned long window) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window; true means
  // only that the request was encoded, not that the window reacted.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

bool serverHasAtom(const char *name, bool make) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  // With only-if-exists True, a lookup yields None for an unknown name instead of creating it.
  const bool known = XInternAtom(display, name, make ? False : True) != None;
  XCloseDisplay(display);
  return known;
}

std::vector<uint32_t> grabWindow(unsigned long window, int *width, int *height) {
  std::vector<uint32_t> pixels;
  *width = *height = 0;
  Display *display = XOpenDisplay(nullptr);
  if (!display) return pixels;
  XWindowAttributes attributes{};
  // XGetImage on an unmapped window raises BadMatch, which Xlib's default handler answers by
  // exiting the process.
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    if (XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap)) {
      *width = attributes.width;
      *height = attributes.height;
      pixels.reserve(size_t(*width) * size_t(*height));
      // Rows run top down: at width 800, pixel (3, 2) lands at index 1603.
      for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return pixels;
}

} // namespace wxdisplay
