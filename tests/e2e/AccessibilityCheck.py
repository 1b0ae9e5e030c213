"""Reads the running window over AT-SPI, as a screen reader does, while typing into it with
xdotool: the window's role and name, the names of its controls and of the grid's columns, the
count announced after each search, text set into the name boxes, and the grid's rows against what
the command-line search prints for the same conditions. Closes the window at the end."""

import argparse
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian 12's AT-SPI marks the action calls deprecated, with no replacement in its bindings yet.
warnings.filterwarnings("ignore", category=DeprecationWarning)

Timeout = 20.0  # seconds for anything to happen; the sanitizer build is slow
Caption = "ミツケタロウ Ver2.3"
Headings = ["銀行C", "銀行名", "支店C", "支店名"]
NoteName = "検索の補足"
Buttons = ["検索開始", "条件消去", "閉じる(C)"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, condition):
    """Polls condition (running the event loop) until it holds or the deadline passes."""
    deadline = time.monotonic() + Timeout
    while True:
        pump()
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def find_application(pid):
    def found():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_for("the program on the accessibility bus", found)


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def with_role(nodes, role):
    return [node for node in nodes if node.get_role() == role]


def focused(node):
    return node.get_state_set().contains(Atspi.StateType.FOCUSED)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def tool_rows(tool, data, conditions):
    out = subprocess.run([tool, "--data", data, *conditions], check=True, capture_output=True,
                         text=True).stdout
    return [tuple(line.split("\t")) for line in out.splitlines()]


def grid_rows(table):
    rows = table.get_n_rows()
    columns = table.get_n_columns()
    return [tuple(table.get_accessible_at(row, col).get_name() for col in range(columns))
            for row in range(rows)]


class Window:
    def __init__(self, pid):
        app = find_application(pid)
        frames = wait_for("the window", lambda: children(app))
        check(len(frames) == 1, f"the program shows {len(frames)} windows")
        self.frame = frames[0]
        controls = wait_for("the window's controls", lambda: children(self.frame))
        self.edits = with_role(controls, Atspi.Role.TEXT)
        self.buttons = with_role(controls, Atspi.Role.PUSH_BUTTON)
        tables = with_role(controls, Atspi.Role.TABLE)
        statuses = with_role(controls, Atspi.Role.STATUS_BAR)
        links = with_role(controls, Atspi.Role.LINK)
        check(len(tables) == 1, f"{len(tables)} tables")
        check(len(statuses) == 1, f"{len(statuses)} status bars")
        check(len(links) == 1, f"{len(links)} links")
        self.table = tables[0]
        self.status = statuses[0]
        self.link = links[0]
        self.announced = []  # names the count was announced with, in order
        self.inserted = []  # texts the count's text changes carried, in order
        self.listener = Atspi.EventListener.new(self.on_event)
        self.listener.register("object:property-change:accessible-name")
        self.listener.register("object:text-changed:insert")

    def on_event(self, event):
        if event.source != self.status:
            return
        if event.type.startswith("object:text-changed"):
            self.inserted.append(event.any_data)
        else:
            # Qt sends the object with a name change, not the new name: read the name, as a
            # screen reader does.
            self.announced.append(event.source.get_name())

    def focus(self, node, what):
        wait_for(f"the focus on {what}", lambda: focused(node))

    def search_announces(self, count, press):
        """Runs press (which starts a search) and waits for the count to be announced."""
        names, texts = len(self.announced), len(self.inserted)
        press()
        wanted = f"{count} 件"
        wait_for(f"the name change to {wanted!r}", lambda: wanted in self.announced[names:])
        wait_for(f"the text change to {wanted!r}", lambda: wanted in self.inserted[texts:])


def check_names(window):
    frame = window.frame
    check(frame.get_role() == Atspi.Role.FRAME, f"the window is a {frame.get_role_name()}")
    check(frame.get_name() == Caption, f"the window is named {frame.get_name()!r}")
    names = [edit.get_name() for edit in window.edits]
    check(names == Headings + [NoteName], f"the edit boxes are named {names}")
    names = [button.get_name() for button in window.buttons]
    check(names == Buttons, f"the buttons are named {names}")
    table = window.table
    check(table.get_name() == "検索結果", f"the grid is named {table.get_name()!r}")
    check(table.get_n_columns() == 4, f"the grid has {table.get_n_columns()} columns")
    headers = [table.get_column_header(col).get_name() for col in range(4)]
    check(headers == Headings, f"the column headers are {headers}")
    descriptions = [table.get_column_description(col) for col in range(4)]
    check(descriptions == Headings, f"the column descriptions are {descriptions}")
    link = window.link
    check(link.get_name().startswith("(C) "), f"the link is named {link.get_name()!r}")
    actions = [link.get_action_name(i) for i in range(link.get_n_actions())]
    check(actions and actions[0].lower() == "press", f"the link's actions are {actions}")


def check_search(window, tool, data, conditions):
    expected = tool_rows(tool, data, conditions)
    check(expected, f"the data file has no rows for {conditions}: pick other conditions")
    rows = grid_rows(window.table)
    check(rows == expected,
          f"the grid shows {len(rows)} rows for {conditions}, the tool prints {len(expected)}"
          f"; first difference: {next((p for p in zip(rows, expected) if p[0] != p[1]), None)}")
    return len(expected)


def enter_walk(window, steps):
    """Presses Enter once for each (control, name) step, the focus going to that control."""
    for box, name in steps:
        xdotool("key", "Return")
        window.focus(box, name)


def read_file(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read()
    except FileNotFoundError:
        return None


def run(args):
    window = Window(args.pid)
    check_names(window)
    edit1, edit2, edit3, edit4, note = window.edits
    search, clear, _ = window.buttons

    wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", Caption],
                         check=True, capture_output=True, text=True, timeout=Timeout)
    xdotool("windowfocus", "--sync", wid.stdout.split()[0])
    window.focus(edit1, "the bank-code box")

    # A bank code, the Enter walk to the search button, Enter searches.
    bank = ["--bank-code", "0001"]
    count = len(tool_rows(args.tool, args.data, bank))
    xdotool("type", "--delay", "30", "0001")
    enter_walk(window, ((edit2, "bank name"), (edit3, "branch code"), (edit4, "branch name"),
                        (search, "the search button")))
    window.search_announces(count, lambda: xdotool("key", "Return"))
    check_search(window, args.tool, args.data, bank)
    window.focus(clear, "the clear button")

    # The same search again: the count stays the same and is announced all the same.
    xdotool("key", "Left")
    window.focus(search, "the search button")
    window.search_announces(count, lambda: xdotool("key", "Return"))
    check_search(window, args.tool, args.data, bank)

    # Clearing empties the conditions and says so.
    window.focus(clear, "the clear button")
    window.search_announces(0, lambda: xdotool("key", "Return"))
    window.focus(edit1, "the bank-code box")
    check(edit1.get_text(0, -1) == "", "the bank-code box was not cleared")

    # A branch code only: another count.
    branch = ["--branch-code", "001"]
    count = len(tool_rows(args.tool, args.data, branch))
    enter_walk(window, ((edit2, "bank name"), (edit3, "branch code")))
    xdotool("type", "--delay", "30", "001")
    enter_walk(window, ((edit4, "branch name"), (search, "the search button")))
    window.search_announces(count, lambda: xdotool("key", "Return"))
    check_search(window, args.tool, args.data, branch)

    # Text set over AT-SPI into the name boxes (as a screen reader's or a voice input's
    # set-text-contents does) is taken as a paste is, and searched.
    window.focus(clear, "the clear button")
    window.search_announces(0, lambda: xdotool("key", "Return"))
    window.focus(edit1, "the bank-code box")
    named = ["--bank-name", "みずほ", "--branch-name", "ほんてん"]
    count = len(tool_rows(args.tool, args.data, named))
    for box, text, shown in ((edit2, "みずほ", "ﾐｽﾞﾎ"), (edit4, "ほんてん", "ﾎﾝﾃﾝ")):
        check(Atspi.EditableText.set_text_contents(box, text), f"setting {text} was refused")
        wait_for(f"the box to show {shown}", lambda box=box, shown=shown: box.get_text(0, -1) == shown)
    enter_walk(window, ((edit2, "bank name"), (edit3, "branch code"), (edit4, "branch name"),
                        (search, "the search button")))
    window.search_announces(count, lambda: xdotool("key", "Return"))
    check_search(window, args.tool, args.data, named)

    # A code that is gone finds no row; the note under the grid says where it went, read only.
    window.focus(clear, "the clear button")
    window.search_announces(0, lambda: xdotool("key", "Return"))
    window.focus(edit1, "the bank-code box")
    xdotool("type", "--delay", "30", "0141")
    enter_walk(window, ((edit2, "bank name"), (edit3, "branch code"), (edit4, "branch name"),
                        (search, "the search button")))
    window.search_announces(0, lambda: xdotool("key", "Return"))
    said = "2020-04 までの北越銀行。第四北越銀行 0140 へ"
    wait_for("the note", lambda: note.get_state_set().contains(Atspi.StateType.SHOWING))
    check(note.get_text(0, -1) == said, f"the note reads {note.get_text(0, -1)!r}")
    check(note.get_state_set().contains(Atspi.StateType.READ_ONLY), "the note is not read only")

    # The credit line's press action hands its page to the desktop.
    check(window.link.do_action(0), "the link's press action failed")
    opened = wait_for("the page to be opened", lambda: read_file(args.opened))
    check(opened == args.page + "\n", f"the link opened {opened!r}, not {args.page!r}")

    # C on the clear button, where the search left the focus, closes the window.
    window.focus(clear, "the clear button")
    xdotool("key", "c")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--pid", type=int, required=True, help="the running program")
    parser.add_argument("--tool", required=True, help="the command-line search")
    parser.add_argument("--data", required=True, help="the data file the program reads")
    parser.add_argument("--opened", required=True, help="where the desktop's opener notes a page")
    parser.add_argument("--page", required=True, help="the address the credit line opens")
    args = parser.parse_args()
    try:
        run(args)
    except (Failure, subprocess.SubprocessError) as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
