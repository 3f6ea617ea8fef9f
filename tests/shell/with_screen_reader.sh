#!/bin/sh
# Runs a test where a screen reader would find the program: under a display
# (xvfb-run) and a session bus (dbus-run-session), with the desktop's
# accessibility bus started before the program, which joins it at its start.
set -e
py=/usr/bin/python3
"$py" -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount'
export VDL_SCREEN_READER="$py" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$@"
