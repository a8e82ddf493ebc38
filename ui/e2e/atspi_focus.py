# Writes one JSON line per focus event of the desktop's accessibility bus (role, name, states),
# as a screen reader hears it; prints "ready" once its listener is registered.
import json
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

out = open(sys.argv[1], 'a', buffering=1)
STATES = {'pressed': Atspi.StateType.PRESSED, 'checked': Atspi.StateType.CHECKED, 'expanded': Atspi.StateType.EXPANDED}


def on_focus(event):
    if not event.detail1:
        return
    node = event.source
    try:
        states = node.get_state_set()
        line = {'role': node.get_role_name(), 'name': node.get_name()}
        line.update({k: states.contains(v) for k, v in STATES.items()})
    except Exception:  # a node gone before it was read says nothing
        return
    out.write(json.dumps(line, ensure_ascii=False) + '\n')


listener = Atspi.EventListener.new(on_focus)
listener.register('object:state-changed:focused')
print('ready', flush=True)
Atspi.event_main()
