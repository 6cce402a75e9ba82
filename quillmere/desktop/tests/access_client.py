#!/usr/bin/python3
"""The tests' screen reader: finds an application on the accessibility bus and runs steps against it.

    access_client.py APP STEP...

Steps, in order:
  tree               prints the application's tree, one node a line, two spaces a level:
                     ROLE-NAME 'NAME' [STATE,...] (X,Y,W,H)
  do:NAME[~ROLE-NAME]:ACTION
                     runs the action ACTION ("click", "focus") of the first node named NAME (and of
                     that role, when given)
  focus:NAME         grabs the focus for the first node named NAME (Component)
  set:NAME:TEXT      replaces the text of the first node named NAME (EditableText)
  extents:NAME       prints "NAME X Y W H" for the first node named NAME
  about:NAME[~ROLE-NAME]
                     prints "NAME: ROLE-NAME [STATE,...] key=BINDING ATTRIBUTE=VALUE..." for the first node
                     named NAME (and of that role, when given): its role, states, its first action's key
                     binding and its attributes but the toolkit's name, in name order
  wait:NAME          waits (up to 10 s) until a node named NAME is in the tree
  gone:NAME          waits (up to 10 s) until no node named NAME is in the tree
  role:ROLE-NAME     waits (up to 10 s) until a node of that role is in the tree
  file:PATH          waits (up to 60 s) until the file exists
  say:TEXT           prints TEXT
Fails (exit 1, the reason on standard error) when the application or a node is not found.
"""
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def fail(text):
    sys.stderr.write(text + "\n")
    sys.exit(1)


def find_app(name, seconds=60.0):
    until = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        if time.monotonic() > until:
            fail("no application named %r" % name)
        time.sleep(0.1)


def nodes(node, depth=0):
    yield node, depth
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def states(node):
    words = [Atspi.StateType(s).value_nick for s in node.get_state_set().get_states()]
    return ",".join(sorted(words))


def extents(node):
    try:
        e = node.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
        return (e.x, e.y, e.width, e.height)
    except Exception:  # the application root has no extents
        return None


def line(node, depth):
    box = extents(node)
    where = "" if box is None else " (%d,%d,%d,%d)" % box
    return "%s%s '%s' [%s]%s" % ("  " * depth, node.get_role_name(), node.get_name(), states(node), where)


def named(app, name, role=""):
    for node, _ in nodes(app):
        if node.get_name() == name and (not role or node.get_role_name() == role):
            return node
    return None


def need(app, name, role=""):
    node = named(app, name, role)
    if node is None:
        fail("no node named %r%s" % (name, " of role %r" % role if role else ""))
    return node


def until(what, done, seconds=10):
    deadline = time.monotonic() + seconds
    while not done():
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.1)


def wait_for(app, name, present):
    until("node %r still %s" % (name, "missing" if present else "there"),
          lambda: (named(app, name) is not None) == present)


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    # Every read goes to the application: nothing is answered from an earlier read.
    Atspi.set_timeout(5000, -1)
    app = find_app(argv[1])
    app.set_cache_mask(Atspi.Cache.NONE)
    for step in argv[2:]:
        kind, _, rest = step.partition(":")
        if kind == "tree":
            for node, depth in nodes(app):
                print(line(node, depth))
        elif kind == "do":
            name, _, action = rest.rpartition(":")
            name, _, role = name.partition("~")
            target = need(app, name, role)
            iface = target.get_action_iface()
            names = [iface.get_action_name(i) for i in range(iface.get_n_actions())]
            if action not in names:
                fail("%r has no action %r (it has %s)" % (name, action, names))
            if not iface.do_action(names.index(action)):
                fail("%r refused %r" % (name, action))
        elif kind == "focus":
            if not need(app, rest).get_component_iface().grab_focus():
                fail("%r did not take the focus" % rest)
        elif kind == "set":
            name, _, text = rest.partition(":")
            if not need(app, name).get_editable_text_iface().set_text_contents(text):
                fail("%r refused the text" % name)
        elif kind == "about":
            name, _, role = rest.partition("~")
            target = need(app, name, role)
            words = ["%s: %s [%s]" % (name, target.get_role_name(), states(target))]
            try:
                action = target.get_action_iface()
                binding = action.get_key_binding(0) if action is not None and action.get_n_actions() > 0 else ""
            except Exception:
                binding = ""
            words.append("key=" + (binding or ""))
            attributes = target.get_attributes() or {}
            for key in sorted(attributes):
                if key != "toolkit":
                    words.append("%s=%s" % (key, attributes[key]))
            print(" ".join(words))
        elif kind == "extents":
            box = extents(need(app, rest))
            print("%s %d %d %d %d" % ((rest,) + box))
        elif kind == "wait":
            wait_for(app, rest, True)
        elif kind == "gone":
            wait_for(app, rest, False)
        elif kind == "role":
            until("no node of role %r" % rest,
                  lambda: any(node.get_role_name() == rest for node, _ in nodes(app)))
        elif kind == "file":
            until("no file %s" % rest, lambda: os.path.exists(rest), 60)
        elif kind == "say":
            print(rest)
        else:
            fail("unknown step %r" % step)
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
