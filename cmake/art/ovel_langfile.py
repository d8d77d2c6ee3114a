#!/usr/bin/env python3
"""Writes language files (INI, kept as UTF-8 in the tree) as UTF-16LE with a
byte-order mark, the form Windows' profile functions read beyond the ANSI
code page.  Usage: ovel_langfile.py OUT_DIR FILE..."""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for path in sys.argv[2:]:
    with open(path, encoding='utf-8-sig') as f:
        text = f.read().replace('\r\n', '\n').replace('\n', '\r\n')
    with open(os.path.join(out, os.path.basename(path)), 'wb') as f:
        f.write(b'\xff\xfe' + text.encode('utf-16-le'))
