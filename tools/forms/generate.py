#!/usr/bin/env python3
"""Writes the screens' templates (assets/UI/Forms/<prefix>/<name>.json) from the form modules.

Each module `forms_<group>.py` beside this file lists its forms in FORMS: functions that return the
form's root Node (see kit.py). A form's prefix is the part of its name before the first "_". Output
is deterministic; a test runs the tool again and compares.

    python3 tools/forms/generate.py [--out ASSET_DIR]
"""
import argparse
import importlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)


def modules():
    for name in sorted(os.listdir(HERE)):
        if name.startswith("forms_") and name.endswith(".py"):
            yield importlib.import_module(name[:-3])


def build():
    forms = {}
    for module in modules():
        for make in module.FORMS:
            node = make()
            if node.name in forms:
                raise ValueError("form %s is made twice (%s)" % (node.name, module.__name__))
            forms[node.name] = node
    return forms


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the screens' templates.")
    parser.add_argument("--out", default=os.path.join(ROOT, "assets"), help="asset folder (default: %(default)s)")
    args = parser.parse_args(argv)
    for name, node in sorted(build().items()):
        prefix = name.split("_", 1)[0]
        folder = os.path.join(args.out, "UI", "Forms", prefix)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(node.to_json(), f, ensure_ascii=False, indent=1)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
