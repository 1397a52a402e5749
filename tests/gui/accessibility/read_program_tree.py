#!/usr/bin/python3
"""Starts the program on the display given (a D-Bus session and an X display must be there)
with its accessibility bus, and reads what a screen reader reads of it through AT-SPI: every
control named, with its role; the Tab order and Space and Enter on buttons, by real key
events (xdotool); the chat page's log, whose new bubbles show up as named entries; and the
page's controls of the kept history, with the menu that one of them opens, read as a screen
reader reads a popup menu: from the events of the focus moving through its entries.

    read_program_tree.py PROGRAM

The bot's answers are also announced as a notification (the chat page's live region does not
reach AT-SPI through the browser control); what is checked is what a screen reader speaks: the
event of a notification that starts showing, one for every answer, the same text twice over
included.

Prints what it checked and ends with status 0 when all of it held."""

import collections
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 60.0
# Enough fixed replies that the first bubbles lie several screens above the visible part.
LONG_CHAT = 250
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, timeout=TIMEOUT):
    """The predicate's first true value within the time-out, polled; None when it never came.
    AT-SPI events that came in meanwhile are handed to their listeners before each poll."""
    end = time.monotonic() + timeout
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = predicate()
        except Exception:  # an object may go away while it is read
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(0.2)


def children(accessible):
    return [child for child in accessible if child is not None]


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def find(accessible, role, name):
    for item in descendants(accessible):
        if item.getRole() == role and item.name == name:
            return item
    return None


def role_name(role):
    return pyatspi.Atspi.role_get_name(role)


def named(items):
    return sorted((role_name(role), name) for role, name in items)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def focused(window):
    """(role, name) of the window's control that has the keyboard focus. The page inside the
    chat view keeps a focused state of its own, so only the window's own controls count."""
    controls = []
    for child in children(window):
        controls.append(child)
        if child.getRole() == pyatspi.ROLE_FILLER and child.name == "输入区":
            controls.extend(children(child))
    for item in controls:
        if has_state(item, pyatspi.STATE_FOCUSED):
            return (role_name(item.getRole()), item.name)
    return None


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def application(pid=None):
    """The program on the bus; with `pid`, only the process of that id."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.name == "tavelo" and pid in (None, app.get_process_id()):
                return app
        except GLib.GError:  # an earlier process that has just ended
            continue
    return None


def frame(app, role, name):
    for window in children(app):
        if window.getRole() == role and window.name == name:
            return window
    return None


def closed_port():
    """A local port that nothing listens on: the answer service fails at once."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


PUSH = pyatspi.ROLE_PUSH_BUTTON
TEXT = pyatspi.ROLE_TEXT
PUSH_NAME = pyatspi.Atspi.role_get_name(PUSH)

MAIN_CONTROLS = [
    (pyatspi.ROLE_FILLER, "聊天记录"),
    (pyatspi.ROLE_LABEL, ""),  # the title bar: its caption is the status, empty at first
    (PUSH, "设置"),
    (PUSH, "最小化"),
    (PUSH, "最大化"),
    (PUSH, "关闭"),
    (pyatspi.ROLE_FILLER, "输入区"),
    (PUSH, "固定回复"),
    (PUSH, "发送"),
]
SETTINGS_BOXES = ["对方昵称", "对方头像", "己方头像", "智能回复"]
SMART_REPLY_CAPTIONS = ["服务地址", "模型", "密钥", "等待秒数"]
SMART_REPLY_CONTROLS = [
    (TEXT, "服务地址"),
    (pyatspi.ROLE_COMBO_BOX, "模型"),
    (pyatspi.ROLE_PASSWORD_TEXT, "密钥"),
    (TEXT, "等待秒数"),
    (pyatspi.ROLE_LABEL, "模型列表"),
    (pyatspi.ROLE_LABEL, "测试结果"),
    (PUSH, "测试"),
    (PUSH, "保存"),
    (PUSH, "取消"),
    (PUSH, "关闭"),
]


def check_main_window(window):
    shown = named((c.getRole(), c.name) for c in children(window))
    check(shown == named(MAIN_CONTROLS),
          "the chat window holds exactly its named controls: %r" % shown)
    for role, name in MAIN_CONTROLS:
        item = find(window, role, name) if name else None
        if name:
            check(item is not None and item.description != "",
                  "%s %s has a description" % (role_name(role), name))
    box = find(window, TEXT, "输入框")
    check(box is not None and box.description != "", "the input box is a named text box")


def check_tab_order(window, order, what):
    for name in order:
        key("Tab")
        check(wait_for(lambda: focused(window) and focused(window)[1] == name, 10) is not None,
              "%s: Tab moves to %s (focused: %r)" % (what, name, focused(window)))


def check_smart_reply_dialog(app, settings):
    """From the settings window's close button: Tab round to the smart-reply button, Enter
    opens the smart-reply dialog; its controls, their Tab order, and Esc back."""
    check_tab_order(settings, ["对方昵称"] + SETTINGS_BOXES[1:] + ["智能回复设置"],
                    "settings window to the smart-reply button")
    key("Return")
    dialog = wait_for(lambda: frame(app, pyatspi.ROLE_DIALOG, "智能回复"))
    if not check(dialog is not None, "Enter on it opens the dialog named 智能回复"):
        return
    shown = named((c.getRole(), c.name) for c in children(dialog))
    expected = named(SMART_REPLY_CONTROLS
                     + [(pyatspi.ROLE_LABEL, name) for name in SMART_REPLY_CAPTIONS])
    check(shown == expected, "the smart-reply dialog holds exactly its named controls: %r" % shown)
    for role, name in SMART_REPLY_CONTROLS:
        item = find(dialog, role, name)
        check(item is not None and item.description != "",
              "%s %s has a description" % (role_name(role), name))
    check(wait_for(lambda: focused(dialog) == (role_name(TEXT), "服务地址"), 20) is not None,
          "the address box has the focus at first (focused: %r)" % (focused(dialog),))
    check_tab_order(dialog, ["模型", "密钥", "等待秒数", "测试", "保存", "取消", "关闭", "服务地址"],
                    "smart-reply dialog")
    key("Escape")
    check(wait_for(lambda: frame(app, pyatspi.ROLE_DIALOG, "智能回复") is None) is not None,
          "Esc closes the smart-reply dialog")
    check(wait_for(lambda: focused(settings) is not None, 10) is not None,
          "the settings window has the focus again")


def notification(window):
    """The name of the window's notification while it shows."""
    for child in children(window):
        if child.getRole() == pyatspi.ROLE_NOTIFICATION and has_state(child, pyatspi.STATE_SHOWING):
            return child.name
    return None


# The names of the notifications that started showing, in order: what a screen reader speaks.
announcements = []


def on_showing(event):
    """Listener of object:state-changed:showing, the event on which a screen reader speaks a
    notification."""
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            announcements.append(event.source.name)
    except Exception:  # the object may be gone already
        announcements.append(None)


def announced(text, times):
    """True when `text` has been announced exactly `times` times."""
    return announcements.count(text) == times


def log_entries(window):
    log = find(window, pyatspi.ROLE_SECTION, "聊天记录")
    return [item.name for item in descendants(log)] if log else []


def tab_until(window, name, keys="Tab", tries=10):
    """Presses `keys` until the window's control `name` has the focus; whether it got it."""
    for _ in range(tries):
        if focused(window) and focused(window)[1] == name:
            return True
        before = focused(window)
        key(keys)
        wait_for(lambda: focused(window) != before, 5)
    return bool(focused(window) and focused(window)[1] == name)


# What a screen reader hears as the focus moves: each object that takes the focus, read when
# its event comes, with the menu it is an entry of. Qt lists no popup menu among the
# application's windows (nor among a window's children), so a screen reader meets a menu
# through these events, and reads the menu from the entry that has the focus.
class Focus(collections.namedtuple("Focus", "role name checked menu")):
    def __str__(self):
        return "%s %s%s" % (role_name(self.role), self.name, " (checked)" if self.checked else "")


focus_moves = []


def on_focus(event):
    """Listener of object:state-changed:focused."""
    if event.detail1 != 1:
        return
    try:
        source = event.source
        parent = source.parent
        in_menu = parent is not None and parent.getRole() == pyatspi.ROLE_POPUP_MENU
        menu = parent if in_menu else None
        focus_moves.append(Focus(source.getRole(), source.name,
                                 has_state(source, pyatspi.STATE_CHECKED), menu))
    except Exception:  # the object may be gone already
        focus_moves.append(None)


def focus_move(keys, role):
    """Presses `keys`; the first object of `role` that took the focus after them."""
    focus_moves.clear()
    key(keys)
    return wait_for(lambda: next((move for move in focus_moves if move and move.role == role),
                                 None), 10)


MENU_ITEM = pyatspi.ROLE_MENU_ITEM
HISTORY_MENU = [(MENU_ITEM, "清除聊天记录…"), (MENU_ITEM, "保存聊天记录…"), (MENU_ITEM, "记录聊天")]
# The arrow keys in the open menu, from its first entry, and the entry each one moves to.
MENU_MOVES = [("Down", "保存聊天记录…"), ("Down", "记录聊天"), ("Down", "清除聊天记录…"),
              ("Up", "记录聊天")]


def open_history_menu(keeping):
    """Enter on the focused 聊天记录选项 opens its menu with the first entry focused; the menu
    and its entries as a screen reader reads them, 记录聊天 checked while the chat is kept."""
    first = focus_move("Return", MENU_ITEM)
    if not check(first is not None and first.name == HISTORY_MENU[0][1],
                 "Enter on 聊天记录选项 opens its menu, the focus on %s: %s"
                 % (HISTORY_MENU[0][1], first)):
        return None
    menu = first.menu
    check(menu is not None and menu.name == "聊天记录选项" and has_state(menu, pyatspi.STATE_SHOWING),
          "the focused entry is in a showing popup menu named 聊天记录选项: %s"
          % (menu and (role_name(menu.getRole()), menu.name),))
    if menu is None:
        return None
    entries = [(role_name(c.getRole()), c.name) for c in children(menu)]
    check(entries == [(role_name(role), name) for role, name in HISTORY_MENU],
          "the menu's entries, in order: %r" % entries)
    keep = find(menu, MENU_ITEM, "记录聊天")
    check(keep is not None and has_state(keep, pyatspi.STATE_CHECKED) == keeping,
          "记录聊天 is %s" % ("checked" if keeping else "not checked"))
    return menu


# The popup menus that started showing.
popups = []


def on_popup(event):
    """Listener of object:state-changed:showing that keeps the popup menus that show."""
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
            popups.append(event.source)
    except Exception:  # the object may be gone already
        pass


def menu_closed(menu):
    try:
        return not has_state(menu, pyatspi.STATE_SHOWING)
    except Exception:  # deleted as it closed
        return True


def check_menu_closed(window, menu, how):
    check(wait_for(lambda: menu_closed(menu), 10) is not None, "%s closes the menu" % how)
    check(wait_for(lambda: has_state(find(window, PUSH, "聊天记录选项"), pyatspi.STATE_FOCUSED)
                   and focused(window) == (role_name(pyatspi.ROLE_FILLER), "聊天记录"), 10)
          is not None,
          "and the focus is back on 聊天记录选项 in the chat view (focused: %r)"
          % (focused(window),))


def drive_history_menu(window):
    """With 聊天记录选项 focused, its menu driven by keys: the entries named, the arrow keys
    moving the focus between them, Enter on 记录聊天 turning keeping off and on again, Esc
    closing the menu."""
    menu = open_history_menu(keeping=True)
    if menu is None:
        return
    for keys, name in MENU_MOVES:
        move = focus_move(keys, MENU_ITEM)
        check(move is not None and move.name == name and move.menu is not None,
              "%s moves the focus to the entry %s: %s" % (keys, name, move))
    # Enter on 记录聊天 turns keeping off; the menu opened again shows it off, and Up from the
    # first entry reaches it to turn keeping on again.
    key("Return")
    check_menu_closed(window, menu, "Enter on 记录聊天")
    menu = open_history_menu(keeping=False)
    if menu is None:
        return
    move = focus_move("Up", MENU_ITEM)
    check(move is not None and move.name == "记录聊天" and not move.checked,
          "Up moves to 记录聊天, read as not checked: %s" % (move,))
    key("Return")
    check_menu_closed(window, menu, "Enter on 记录聊天 again")
    menu = open_history_menu(keeping=True)
    if menu is None:
        return
    key("Escape")
    check_menu_closed(window, menu, "Esc")


def check_history_menu(window):
    """The chat page's menu button of the kept history, reached with Tab, and its menu. Leaves
    the focus on the fixed-reply button."""
    button = wait_for(lambda: find(window, PUSH, "聊天记录选项"))
    if not check(button is not None,
                 "the chat page has a push button named 聊天记录选项 (the history's menu)"):
        return
    # After the window's last control, Tab goes into the chat page: its first stop is the
    # button (with no history kept yet, "加载历史消息" is no stop).
    tab_until(window, "关闭")
    key("Tab")
    if check(wait_for(lambda: has_state(find(window, PUSH, "聊天记录选项"), pyatspi.STATE_FOCUSED),
                      10) is not None,
             "Tab from the close button moves to 聊天记录选项"):
        drive_history_menu(window)
    # A menu left open by a step that failed is closed, for the checks after these.
    if not all(menu_closed(menu) for menu in popups):
        key("Escape")
    check(tab_until(window, "固定回复", "shift+Tab"),
          "Shift+Tab goes back out of the page to the fixed-reply button")


def check_history_line_after_restart(program, env, work):
    """Started again beside the history it kept, the page's "加载历史消息" is a button."""
    again = subprocess.Popen([program], env=env, cwd=work, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        app = wait_for(lambda: application(again.pid))
        window = wait_for(lambda: frame(app, pyatspi.ROLE_FRAME, "Tavelo")) if app else None
        check(window is not None and
              wait_for(lambda: find(window, PUSH, "加载历史消息")) is not None,
              "started again with a kept history, 加载历史消息 is a push button")
    finally:
        again.kill()
        again.wait()


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp()
    env = dict(os.environ)
    env.update({
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --force-renderer-accessibility",
        "TAVELO_ANSWER_URL": "http://127.0.0.1:%d" % closed_port(),
    })
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    copy = os.path.join(work, "tavelo")
    shutil.copy(program, copy)
    tavelo = subprocess.Popen([copy], env=env, cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        app = wait_for(application)
        if not check(app is not None, "the program shows on the accessibility bus"):
            return
        pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(on_popup, "object:state-changed:showing")
        window = wait_for(lambda: frame(app, pyatspi.ROLE_FRAME, "Tavelo"))
        if not check(window is not None, "the chat window is a frame named Tavelo"):
            return
        wait_for(lambda: find(window, pyatspi.ROLE_SECTION, "聊天记录"))
        check_main_window(window)

        xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tavelo$"],
                             capture_output=True, text=True, timeout=TIMEOUT).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", xid], check=True)
        check(wait_for(lambda: focused(window) == (role_name(TEXT), "输入框"), 20) is not None,
              "the input box has the focus at first (focused: %r)" % (focused(window),))
        check_tab_order(window, ["发送", "固定回复", "设置", "最小化", "关闭"], "chat window")
        key("Tab")  # on to the chat page, then round to the input box
        check(wait_for(lambda: focused(window) == (role_name(TEXT), "输入框"), 10) is not None
              or (key("Tab") or wait_for(lambda: focused(window) == (role_name(TEXT), "输入框"), 10)),
              "after the close button and the chat page, Tab comes back to the input box")

        # A message typed and sent with Enter, then its answer (the fallback reply, as the
        # answer service cannot be reached): both show up as named entries of the log.
        subprocess.run(["xdotool", "type", "--delay", "30", "hello"], check=True)
        key("Return")
        mine = wait_for(lambda: [e for e in log_entries(window) if e == "我 hello"])
        check(mine is not None, "the sent message is an entry of the log named '我 hello': %r"
              % log_entries(window))
        answer = wait_for(lambda: [e for e in log_entries(window) if e.endswith("我不知道哦！")])
        check(answer is not None and answer[0].startswith("柠檬遇到糖"),
              "the bot's answer is an entry named by the bot and its text: %r" % (answer,))
        # The browser control passes no live region on, so the window announces the answer
        # itself: a notification that starts showing with the bot's name and text.
        check(wait_for(lambda: announced("柠檬遇到糖：我不知道哦！", 1)) is not None,
              "the answer is announced once, by a notification that starts showing as "
              "'柠檬遇到糖：我不知道哦！': %r" % (announcements,))
        check(notification(window) == "柠檬遇到糖：我不知道哦！",
              "the notification shows the answer: %r" % (notification(window),))

        # Space and Enter press the focused fixed-reply button.
        check_tab_order(window, ["发送", "固定回复"], "chat window again")
        key("space")
        check(wait_for(lambda: log_entries(window).count("柠檬遇到糖 233") == 1) is not None,
              "Space on the fixed-reply button adds the entry '柠檬遇到糖 233'")
        check(wait_for(lambda: announced("柠檬遇到糖：233", 1)) is not None,
              "and announces it: %r" % (announcements,))
        key("Return")
        check(wait_for(lambda: log_entries(window).count("柠檬遇到糖 233") == 2) is not None,
              "Enter on it adds another")
        # The same text again is a new answer: a screen reader must hear it again.
        check(wait_for(lambda: announced("柠檬遇到糖：233", 2)) is not None,
              "and announces that one too, the same text a second time: %r" % (announcements,))

        # A long chat: far from the visible part the page keeps its bubbles in a form that is
        # not rendered, which a screen reader could not read; while one reads, every bubble
        # stays an entry of the log.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "15", "--repeat",
                        str(LONG_CHAT), "space"], check=True, timeout=TIMEOUT)
        total = LONG_CHAT + 2
        check(wait_for(lambda: log_entries(window).count("柠檬遇到糖 233") == total, 120)
              is not None,
              "in a chat of %d bubbles, each of the %d fixed replies is an entry of the log "
              "(entries: %d)" % (total + 2, total, log_entries(window).count("柠檬遇到糖 233")))

        check_history_menu(window)

        # Enter on the menu button opens the settings window, a dialog.
        check_tab_order(window, ["设置"], "chat window")
        key("Return")
        dialog = wait_for(lambda: frame(app, pyatspi.ROLE_DIALOG, "设置"))
        if check(dialog is not None, "Enter on the menu button opens the dialog named 设置"):
            shown = named((c.getRole(), c.name) for c in children(dialog))
            expected = named([(PUSH, "最小化"), (PUSH, "关闭"), (PUSH, "保存"),
                              (PUSH, "智能回复设置")]
                              + [(TEXT, name) for name in SETTINGS_BOXES]
                              + [(pyatspi.ROLE_LABEL, name) for name in SETTINGS_BOXES])
            check(shown == expected, "the settings window holds exactly its named controls: %r"
                  % shown)
            for name in SETTINGS_BOXES:
                box = find(dialog, TEXT, name)
                check(box is not None and box.description != "", "box %s has a description" % name)
            check(wait_for(lambda: focused(dialog) == (role_name(TEXT), "对方昵称"), 20) is not None,
                  "the nickname box has the focus at first (focused: %r)" % (focused(dialog),))
            check(find(dialog, PUSH, "智能回复设置").description != "",
                  "the smart-reply button has a description")
            check_tab_order(dialog, SETTINGS_BOXES[1:] + ["智能回复设置", "保存", "关闭", "对方昵称"],
                            "settings window")
            key("shift+Tab")
            check(wait_for(lambda: focused(dialog) == (PUSH_NAME, "关闭"), 10) is not None,
                  "Shift+Tab goes back round to the close button (focused: %r)"
                  % (focused(dialog),))
            check_smart_reply_dialog(app, dialog)
            key("Escape")
            check(wait_for(lambda: frame(app, pyatspi.ROLE_DIALOG, "设置") is None) is not None,
                  "Esc closes the settings window")

        # Enter on the close button ends the program.
        subprocess.run(["xdotool", "windowfocus", "--sync", xid], check=True)
        wait_for(lambda: focused(window) is not None, 10)
        while focused(window) and focused(window)[1] != "关闭":
            before = focused(window)
            key("Tab")
            if not wait_for(lambda: focused(window) != before, 10):
                break
        key("Return")
        try:
            code = tavelo.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "Enter on the close button ends the program with exit code 0 (%r)"
              % code)
        check_history_line_after_restart(copy, env, work)
    finally:
        if tavelo.poll() is None:
            tavelo.kill()
            tavelo.wait()
        bus.terminate()
        bus.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    print("%d failed" % len(failures) if failures else "all held")
    sys.exit(1 if failures else 0)
