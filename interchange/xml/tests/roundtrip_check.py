#!/usr/bin/python3
"""Reads the files of the XML round-trip test with independent readers (lxml, json) and compares
what they see with the manifest the test wrote. Prints one line per difference; exit code 1 when
there was any."""
import json
import sys

from lxml import etree


def from_xml(element):
    children = [c for c in element if isinstance(c.tag, str)]
    node = {"name": element.tag, "attrs": [[k, v] for k, v in element.attrib.items()], "children": [from_xml(c) for c in children]}
    if not children:
        node["text"] = element.text or ""
    return node


def strip_json(expected):
    node = {"name": expected["name"], "attrs": expected["jattrs"], "children": [strip_json(c) for c in expected["children"]]}
    if "jtext" in expected:
        node["text"] = expected["jtext"]
    return node


def from_json(obj):
    (name, items), = obj.items()
    node = {"name": name, "attrs": [], "children": []}
    for item in items:
        if isinstance(item, str):
            node["text"] = item
        elif len(item) == 1 and isinstance(next(iter(item.values())), list):
            node["children"].append(from_json(item))
        else:
            node["attrs"] = [[k, v] for k, v in item.items()]
    return node


def strip_xml(expected):
    node = {"name": expected["name"], "attrs": expected["attrs"], "children": [strip_xml(c) for c in expected["children"]]}
    if not expected["children"]:
        node["text"] = expected["text"]
    return node


def main():
    manifest = json.load(open(sys.argv[1], encoding="utf-8"))
    failures = 0
    for entry in manifest:
        want = strip_xml(entry["tree"])
        for path in entry["xml"]:
            try:
                got = from_xml(etree.parse(path).getroot())
            except Exception as error:  # noqa: BLE001 - reported and counted
                print("%s: %s" % (path, error))
                failures += 1
                continue
            if got != want:
                print("%s: lxml sees %r, expected %r" % (path, got, want))
                failures += 1
        path = entry["json"]
        try:
            got = from_json(json.loads(open(path, "rb").read().decode("gbk")))
        except Exception as error:  # noqa: BLE001
            print("%s: %s" % (path, error))
            failures += 1
            continue
        wantj = strip_json(entry["tree"])
        if got != wantj:
            print("%s: json sees %r, expected %r" % (path, got, wantj))
            failures += 1
    print("checked %d trees, %d differences" % (len(manifest), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
