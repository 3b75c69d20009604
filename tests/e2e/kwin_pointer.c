/* Moves and clicks the pointer of a KWin Wayland session through KWin's
 * org_kde_kwin_fake_input protocol, so that the compositor itself sees the
 * input (XTEST input would reach only the X server). KWin offers the
 * protocol only to a program that a desktop file names with
 * X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input (with_kwin.sh writes one).
 *
 * Reads one command a line on standard input and answers "ok" (or
 * "error: ...") on standard output once KWin has taken it, as
 * mutter_pointer.py does:
 *
 *   to X Y        the pointer to (X, Y)
 *   by DX DY      the pointer by (DX, DY)
 *   down B / up B button B (1 left, 2 middle, 3 right) pressed or released
 *   click B       pressed and released
 */
#include <stdio.h>
#include <string.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

/* evdev codes of the X buttons 1, 2 and 3. */
static const unsigned kButtons[] = {0, 0x110, 0x112, 0x111};

static struct org_kde_kwin_fake_input* fake;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
    fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener kRegistry = {global, global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    printf("error: no Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, NULL);
  wl_display_roundtrip(display);
  if (fake == NULL) {
    printf("error: KWin offers this program no org_kde_kwin_fake_input\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "dosukoi e2e", "moves the pointer for end-to-end tests");
  wl_display_roundtrip(display);
  printf("ready\n");
  fflush(stdout);

  double x = 0, y = 0;
  char line[256];
  while (fgets(line, sizeof line, stdin) != NULL) {
    char word[16];
    double a = 0, b = 0;
    const int n = sscanf(line, "%15s %lf %lf", word, &a, &b);
    int ok = 1;
    if (n == 3 && strcmp(word, "to") == 0) {
      x = a;
      y = b;
      org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(x), wl_fixed_from_double(y));
    } else if (n == 3 && strcmp(word, "by") == 0) {
      x += a;
      y += b;
      org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(x), wl_fixed_from_double(y));
    } else if (n == 2 && a >= 1 && a <= 3 &&
               (strcmp(word, "down") == 0 || strcmp(word, "up") == 0 || strcmp(word, "click") == 0)) {
      const unsigned button = kButtons[(int)a];
      if (strcmp(word, "up") != 0) org_kde_kwin_fake_input_button(fake, button, 1);
      if (strcmp(word, "down") != 0) org_kde_kwin_fake_input_button(fake, button, 0);
    } else {
      ok = 0;
    }
    if (!ok) {
      printf("error: cannot read '%.*s'\n", (int)strcspn(line, "\n"), line);
    } else if (wl_display_roundtrip(display) < 0) {
      printf("error: the Wayland connection broke\n");
      return 1;
    } else {
      printf("ok\n");
    }
    fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
