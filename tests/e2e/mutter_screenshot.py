#!/usr/bin/python3
"""Saves what a mutter Wayland session shows on its monitor as a binary PPM
file, through mutter's ScreenCast D-Bus API and PipeWire (XWayland's root
holds no pixels, so an X screenshot shows nothing).

  mutter_screenshot.py FILE

A screen cast of the monitor without the cursor is started, its PipeWire
stream is read with GStreamer's pipewiresrc, and the last frame is kept once
half a second has passed without a new one (mutter sends a frame when the
screen changes, and the first may come before the monitor is painted); then
the cast is stopped. Needs Debian's python3-dbus,
python3-gi, gir1.2-gstreamer-1.0, gstreamer1.0-pipewire and a PipeWire
daemon in the session (with_mutter.sh starts one where it is installed).
"""
import sys

import dbus
import gi
from dbus.mainloop.glib import DBusGMainLoop

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402

SERVICE = "org.gnome.Mutter.ScreenCast"
SETTLE_MS = 500
TIMEOUT_MS = 10000


def main():
    if len(sys.argv) != 2:
        print("usage: mutter_screenshot.py FILE", file=sys.stderr)
        return 2
    DBusGMainLoop(set_as_default=True)
    Gst.init(None)
    bus = dbus.SessionBus()
    cast = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/ScreenCast"), SERVICE)
    session_path = cast.CreateSession(dbus.Dictionary({}, signature="sv"))
    session = dbus.Interface(bus.get_object(SERVICE, session_path), SERVICE + ".Session")
    # The primary monitor; cursor mode 0 leaves the cursor out.
    stream_path = session.RecordMonitor("", dbus.Dictionary({"cursor-mode": dbus.UInt32(0)}, signature="sv"))
    stream = bus.get_object(SERVICE, stream_path)
    loop = GLib.MainLoop()
    result = {"status": 1, "error": "no frame within %d ms" % TIMEOUT_MS}

    def on_stream(node_id):
        pipeline = Gst.parse_launch(
            "pipewiresrc path=%d always-copy=true ! videoconvert ! video/x-raw,format=RGB ! "
            "appsink name=sink emit-signals=true max-buffers=1 drop=false" % node_id
        )
        sink = pipeline.get_by_name("sink")
        last = {"frame": None, "timer": None}

        def save():
            width, height, data = last["frame"]
            stride = len(data) // height
            with open(sys.argv[1], "wb") as out:
                out.write(b"P6\n%d %d\n255\n" % (width, height))
                for y in range(height):
                    out.write(data[y * stride : y * stride + width * 3])
            result["status"] = 0
            loop.quit()
            return False

        def on_sample(appsink):
            sample = appsink.emit("pull-sample")
            caps = sample.get_caps().get_structure(0)
            buf = sample.get_buffer()
            ok, info = buf.map(Gst.MapFlags.READ)
            if not ok:
                return Gst.FlowReturn.OK
            frame = (caps.get_value("width"), caps.get_value("height"), bytes(info.data))
            buf.unmap(info)

            def keep():
                last["frame"] = frame
                if last["timer"] is not None:
                    GLib.source_remove(last["timer"])
                last["timer"] = GLib.timeout_add(SETTLE_MS, save)
                return False

            GLib.idle_add(keep)
            return Gst.FlowReturn.OK

        sink.connect("new-sample", on_sample)
        pipeline.set_state(Gst.State.PLAYING)
        result["pipeline"] = pipeline

    stream.connect_to_signal("PipeWireStreamAdded", on_stream, dbus_interface=SERVICE + ".Stream")
    session.Start()
    GLib.timeout_add(TIMEOUT_MS, loop.quit)
    loop.run()
    if "pipeline" in result:
        result["pipeline"].set_state(Gst.State.NULL)
    session.Stop()
    if result["status"] != 0:
        print("mutter_screenshot: " + result["error"], file=sys.stderr)
    return result["status"]


if __name__ == "__main__":
    sys.exit(main())
