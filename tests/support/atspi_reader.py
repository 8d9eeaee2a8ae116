#!/usr/bin/python3
# A small AT-SPI client, as a screen reader sees the game: reads the game's tree, or
# listens to what it says unasked. Debian's own python3, which has pyatspi.
#   atspi_reader.py tree          prints the game's tree, an object a line:
#                                 depth, role, name and description, tab-separated
#   atspi_reader.py places        prints every object in the game's frame with its place on
#                                 the screen and its language: role, name, x, y, width,
#                                 height, locale, and for a text its characters, their
#                                 extents and their language attribute, tab-separated
#   atspi_reader.py focus         prints role and name of the object in the game that has
#                                 the focus, if one has
#   atspi_reader.py probe         asks the game's frame for children, and a text for
#                                 characters and places, that are not there, and prints
#                                 each answer: "none" for no object
#   atspi_reader.py listen FILE   appends what the game tells (news, "said<TAB>name"; names
#                                 that change, "renamed<TAB>role<TAB>name") to FILE until
#                                 ended
#   atspi_reader.py keys HOW FILE takes every key, as a reader takes its commands: HOW is
#                                 "consume" (each key is consumed), "slow" (each is
#                                 consumed 300 ms after it came, as by a reader on a busy
#                                 machine) or "hang" (the first key is never answered);
#                                 appends "listening" and then each key to FILE
import sys
import time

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


def places():
    for app in games():
        frame = app.getChildAtIndex(0)
        for obj in [frame] + [child for child in frame if child is not None]:
            box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            fields = [obj.getRoleName(), obj.name, str(box.x), str(box.y), str(box.width),
                      str(box.height), obj.objectLocale]
            try:
                text = obj.queryText()
            except NotImplementedError:
                text = None
            if text is not None:
                characters = text.getText(0, -1)
                extents = text.getRangeExtents(0, text.characterCount, pyatspi.DESKTOP_COORDS)
                attributes = text.getDefaultAttributeSet()
                if not isinstance(attributes, dict):
                    attributes = dict(a.split(":", 1) for a in attributes)
                fields += [characters, " ".join(str(e) for e in extents),
                           attributes.get("language", "")]
            print("\t".join(fields))


def focus():
    for app in games():
        frame = app.getChildAtIndex(0)
        for obj in [frame] + [child for child in frame if child is not None]:
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                print("\t".join([obj.getRoleName(), obj.name]))


def probe():
    for app in games():
        frame = app.getChildAtIndex(0)
        for index in (frame.childCount, frame.childCount + 100, -1):
            try:
                child = frame.getChildAtIndex(index)
                print("child %d: %s" % (index, "none" if child is None else child.name))
            except Exception as error:  # an error is an answer too
                print("child %d: none (%s)" % (index, type(error).__name__))
        labels = [c for c in frame if c is not None and c.getRole() == pyatspi.ROLE_LABEL]
        text = labels[0].queryText()
        questions = [
            ("text 0 1000", lambda: text.getText(0, 1000)),
            ("text -5 1000", lambda: text.getText(-5, 1000)),
            ("text 999 1000", lambda: text.getText(999, 1000)),
            ("line at 999", lambda: text.getTextAtOffset(999, pyatspi.TEXT_BOUNDARY_LINE_START)),
            ("word at -3", lambda: text.getTextAtOffset(-3, pyatspi.TEXT_BOUNDARY_WORD_START)),
            ("character 999", lambda: text.getCharacterAtOffset(999)),
            ("extents of 999", lambda: text.getCharacterExtents(999, pyatspi.DESKTOP_COORDS)),
            ("extents -3 999", lambda: text.getRangeExtents(-3, 999, pyatspi.DESKTOP_COORDS)),
            ("offset at -1 -1", lambda: text.getOffsetAtPoint(-1, -1, pyatspi.DESKTOP_COORDS)),
        ]
        for what, ask in questions:
            try:
                print("%s: %r" % (what, ask()))
            except Exception as error:
                print("%s: error (%s)" % (what, type(error).__name__))


def listen(path):
    out = open(path, "a", buffering=1)

    def heard(event):
        source = event.source
        try:
            if source.getApplication().name != "zwickelspiel":
                return
            role = source.getRole()
            if role == pyatspi.ROLE_STATUS_BAR:
                if event.any_data:
                    out.write("said\t" + event.any_data.replace("\n", " / ") + "\n")
            else:
                out.write("renamed\t" + source.getRoleName() + "\t" + source.name + "\n")
        except Exception:  # an object gone meanwhile
            pass

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
    out.write("listening\n")
    GLib.MainLoop().run()


def keys(how, path):
    out = open(path, "a", buffering=1)

    def heard(event):
        out.write("key\t%s\t%d\n" % (event.event_string, event.type))
        if how == "hang":
            time.sleep(3600)
        elif how == "slow":
            time.sleep(0.3)
        return True

    pyatspi.Registry.registerKeystrokeListener(
        heard, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    out.write("listening\n")
    pyatspi.Registry.start()


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "tree":
        tree()
    elif command == "places":
        places()
    elif command == "focus":
        focus()
    elif command == "probe":
        probe()
    elif command == "keys":
        keys(sys.argv[2], sys.argv[3])
    else:
        listen(sys.argv[2])
