#!/usr/bin/python3
"""Moves and clicks the pointer of a mutter Wayland session through mutter's
RemoteDesktop D-Bus API, so that the compositor itself sees the input (XTEST
input would reach only the X server).

Reads one command a line on standard input and answers "ok" (or "error: ...")
on standard output once mutter has taken it:

  to X Y        the pointer to (X, Y): to the top left corner, then by (X, Y)
  by DX DY      the pointer by (DX, DY)
  down B / up B button B (1 left, 2 middle, 3 right) pressed or released
  click B       pressed and released

The remote desktop session lives as long as this process keeps its D-Bus
connection, so one process drives a whole test. Needs Debian's python3-dbus.
"""
import sys

import dbus

# evdev codes of the X buttons 1, 2 and 3.
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}
# Farther than any screen: the pointer stops at the monitor's top left corner.
FAR = -100000.0


def main():
    bus = dbus.SessionBus()
    desktop = dbus.Interface(
        bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
        "org.gnome.Mutter.RemoteDesktop",
    )
    path = desktop.CreateSession()
    session = dbus.Interface(
        bus.get_object("org.gnome.Mutter.RemoteDesktop", path), "org.gnome.Mutter.RemoteDesktop.Session"
    )
    session.Start()

    def move(dx, dy):
        session.NotifyPointerMotionRelative(dbus.Double(dx), dbus.Double(dy))

    def button(b, pressed):
        session.NotifyPointerButton(dbus.Int32(BUTTONS[b]), dbus.Boolean(pressed))

    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "to":
                move(FAR, FAR)
                move(float(words[1]), float(words[2]))
            elif words[0] == "by":
                move(float(words[1]), float(words[2]))
            elif words[0] in ("down", "up"):
                button(int(words[1]), words[0] == "down")
            elif words[0] == "click":
                button(int(words[1]), True)
                button(int(words[1]), False)
            else:
                raise ValueError("unknown command " + words[0])
            print("ok", flush=True)
        except (ValueError, IndexError, KeyError, dbus.DBusException) as e:
            print("error: " + str(e).replace("\n", " "), flush=True)
    session.Stop()


if __name__ == "__main__":
    main()
