#!/usr/bin/python3
# A small AT-SPI client, as a screen reader sees the game: reads the game's tree, or
# listens to what it says unasked. Debian's own python3, which has pyatspi.
#   atspi_reader.py tree          prints the game's tree, an object a line:
#                                 depth, role, name and description, tab-separated
#   atspi_reader.py probe         asks the game's frame for children that are not there,
#                                 and prints each answer: "none" for no object
#   atspi_reader.py listen FILE   appends what the game tells (notifications as they come
#                                 to show, "said<TAB>name"; names that change,
#                                 "renamed<TAB>role<TAB>name") to FILE until ended
import sys

import pyatspi
from gi.repository import GLib


def games():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in desktop if app is not None and app.name == "zwickelspiel"]


def tree():
    lines = []

    def walk(obj, depth):
        lines.append("\t".join([str(depth), obj.getRoleName(), obj.name, obj.description]))
        for child in obj:
            if child is not None:
                walk(child, depth + 1)

    for app in games():
        walk(app, 0)
    print("\n".join(lines))


def probe():
    for app in games():
        frame = app.getChildAtIndex(0)
        for index in (frame.childCount, frame.childCount + 100, -1):
            try:
                child = frame.getChildAtIndex(index)
                print("child %d: %s" % (index, "none" if child is None else child.name))
            except Exception as error:  # an error is an answer too
                print("child %d: none (%s)" % (index, type(error).__name__))


def listen(path):
    out = open(path, "a", buffering=1)

    def heard(event):
        source = event.source
        try:
            if source.getApplication().name != "zwickelspiel":
                return
            if event.type.startswith("object:state-changed:showing"):
                if event.detail1 and source.getRole() == pyatspi.ROLE_NOTIFICATION:
                    out.write("said\t" + source.name.replace("\n", " / ") + "\n")
            else:
                out.write("renamed\t" + source.getRoleName() + "\t" + source.name + "\n")
        except Exception:  # an object gone meanwhile
            pass

    pyatspi.Registry.registerEventListener(
        heard, "object:state-changed:showing", "object:property-change:accessible-name")
    out.write("listening\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        tree()
    elif sys.argv[1] == "probe":
        probe()
    else:
        listen(sys.argv[2])
