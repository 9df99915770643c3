#!/usr/bin/python3
"""Reads an exported bid document with xml.etree and checks its structure and some values."""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
problems = []
if root.tag != "JingJiBiao" or root.get("Kind") != "0" or root.get("BuildArea") != "12800.5":
    problems.append("root %r %r" % (root.tag, root.attrib))
sections = root.findall("Section")
if [s.get("Name") for s in sections] != ["第一标段", "第二标段"]:
    problems.append("sections %r" % [s.attrib for s in sections])
units = [u.get("Name") for s in sections for u in s.findall("UnitWork")]
if units != ["土建工程", "安装工程", "室外工程"]:
    problems.append("unit works %r" % units)
first = sections[0].find("UnitWork")
bills = first.findall("Bill")
if [b.get("Code") for b in bills] != ["010101001001", "010101002001", "010103001001", "010501001001", "010502001001", "ZG-001"]:
    problems.append("bills %r" % [b.attrib for b in bills])
if bills[1].get("Qty") != "1234.567" or bills[1].get("Remark") != "运距\n1km以内":
    problems.append("bill values %r" % bills[1].attrib)
if bills[3].get("Name") != "垫层 & 基础 <C15>":
    problems.append("bill name %r" % bills[3].get("Name"))
if bills[2].get("Qty") is not None:
    problems.append("empty Qty written: %r" % bills[2].attrib)
if [n.get("Code") for n in bills[1].findall("Norm")] != ["A1-9", "A1-45"]:
    problems.append("norms %r" % [n.attrib for n in bills[1].findall("Norm")])
if first.find("ProjectInfo").get("Remark") != "结构：框架\n层数：12":
    problems.append("project information %r" % first.find("ProjectInfo").attrib)
if root.iter("Draft") and any(True for _ in root.iter("Draft")):
    problems.append("a draft was written")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
