# A screen reader's view of one program: walks its accessibility tree over
# the desktop's accessibility bus and prints each object that has a name and
# a text, as "name<TAB>text", one a line. As a reader follows the screen,
# only what is showing is walked; grids are not walked into: their cells are
# read as a grid, not as values beside captions.
import sys

import pyatspi

pid = int(sys.argv[1])
desktop = pyatspi.Registry.getDesktop(0)
apps = [a for a in desktop if a is not None and a.get_process_id() == pid]
if not apps:
    sys.exit("the program is not on the accessibility bus")

GRIDS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST}


def walk(node, depth):
    if node is None or depth > 60:
        return
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    try:
        text = node.queryText()
        value = text.getText(0, text.characterCount)
    except NotImplementedError:
        value = None
    if value is not None and node.name:
        print(node.name.replace("\n", "\\n") + "\t" + value.replace("\n", "\\n"))
    if node.getRole() in GRIDS:
        return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)


walk(apps[0], 0)
