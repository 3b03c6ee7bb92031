#!/usr/bin/python3
"""Every text the window shows has its English entry: each Tr("...") of the
window's code, each message of src/session/messages.h (but the two halves of
the found-count, which the window translates as one sentence), and each
state word of the playback area.

    check_translations.py SOURCE_DIR
"""
import re
import sys
from html import unescape

source = sys.argv[1]
ts = open(source + "/src/app/ui/vantrel_en.ts", encoding="utf-8").read()
translated = {unescape(s) for s in re.findall(r"<source>(.*?)</source>", ts)}
wanted = set()
for name in ("main_window.cpp", "qt_main_view.cpp", "diagnosis_dialog.cpp"):
    code = open(source + "/src/app/ui/" + name, encoding="utf-8").read()
    wanted |= set(re.findall(r'\bTr\("((?:[^"\\]|\\.)*)"\)', code))
    wanted |= set(re.findall(r'\{\w+_, "([^"]+)"\}', code))  # accessible names
messages = open(source + "/src/session/messages.h", encoding="utf-8").read()
for name, text in re.findall(r'(k\w+) =\s*"([^"]*)"', messages):
    if name not in ("kFoundPrefix", "kFoundSuffix"):
        wanted.add(text)
view = open(source + "/src/session/playback_view.cpp", encoding="utf-8").read()
wanted |= set(re.findall(r'return "([^"]+)";', view))
missing = sorted(text for text in wanted if text not in translated)
if missing:
    print("no English for: " + ", ".join(missing))
    sys.exit(1)
print("%d texts, every one translated" % len(wanted))
