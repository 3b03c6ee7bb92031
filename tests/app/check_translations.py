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
for name in ("main_window.cpp", "qt_main_view.cpp", "diagnosis_dialog.cpp", "player_window.cpp",
             "push_options_dialog.cpp"):
    code = open(source + "/src/app/ui/" + name, encoding="utf-8").read()
    wanted |= set(re.findall(r'\bTr\("((?:[^"\\]|\\.)*)"\)', code))
    wanted |= set(re.findall(r'\{\w+_, "([^"]+)"\}', code))  # accessible names
# The program's messages carry their English in messages.h; those the
# window still passes through Qt's translation (status line, labels, the
# question before clearing) must say the same there.
messages = open(source + "/src/session/messages.h", encoding="utf-8").read()
english = dict(re.findall(r'Words k\w+\{\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"\}', messages))
if len(english) != messages.count("Words k") or any(not text for text in english.values()):
    print("a message of messages.h has no English")
    sys.exit(1)
pairs = dict((unescape(a), unescape(b)) for a, b in
             re.findall(r"<source>(.*?)</source>\s*<translation>(.*?)</translation>", ts, re.S))
window = ""
for folder in ("src/app/window", "src/app/ui", "src/session"):
    import glob
    for name in glob.glob(source + "/" + folder + "/*.cpp"):
        window += open(name, encoding="utf-8").read()
for name in set(re.findall(r"messages::(k\w+)\.(?:chinese|In\()", window)):
    text = re.search(name + r'\{\s*"([^"]*)"', messages).group(1)
    if name in ("kFoundPrefix", "kFoundSuffix"):
        continue  # translated as one sentence by the window
    wanted.add(text)
    if text in pairs and pairs[text] != english[text]:
        print("the window says %r for %r, messages.h %r" % (pairs[text], text, english[text]))
        sys.exit(1)
# The state words of the playback area, which the window translates too.
view = open(source + "/src/session/playback_view.cpp", encoding="utf-8").read()
for text, words in re.findall(r'Words k\w+\{\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"\}', view):
    wanted.add(text)
    if text in pairs and pairs[text] != words:
        print("the window says %r for %r, playback_view.cpp %r" % (pairs[text], text, words))
        sys.exit(1)
missing = sorted(text for text in wanted if text not in translated)
if missing:
    print("no English for: " + ", ".join(missing))
    sys.exit(1)
print("%d texts, every one translated" % len(wanted))
