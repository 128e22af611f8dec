#!/usr/bin/env python3
"""Writes a save folder holding the fully built station, for screenshots of a busy station.

Usage: python3 tools/screenshots/full_station.py DATA_DIR
then:  terminus --data-dir DATA_DIR ...

Every room is built (transport rooms at level 10 with every track at 5, all security machines, the
parking at its top, the supermarket and every shop with their goods), the same station the frame
benchmarks use. An existing save.db in DATA_DIR is replaced.
"""
import json
import os
import sqlite3
import sys


def items(ids, level):
    return [{"_id": i, "_level": level, "_leftBuildTime": 0} for i in ids]


def room(level, its):
    return {"_level": level, "_leftBuildTime": 0, "_unclaimedIncome": 0, "_items": its}


def full_station():
    rooms = {}
    for rid in range(1, 21):
        if rid == 1:
            r = room(1, items([0], 16) + items([1], 6) + items([2], 27))
        elif 2 <= rid <= 12:
            r = room(10, items([0, 1, 2, 3], 5))
        elif rid == 13:
            r = room(1, items([0, 1, 2, 3, 4, 5], 5))
        elif 14 <= rid <= 19:
            r = room(1, [g for k in range(1, (6 if rid == 14 else 5) + 1) for g in items([rid * 100 + k], 2)])
        elif rid == 20:
            r = room(12, [])
        else:
            continue
        rooms[str(rid)] = r
    return {"BuildingSaveDataDic": rooms}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "save.db")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)")
    wallet = {"CurrencyDict": {"1": 1e12, "2": 1e6, "3": 0.0, "4": 0.0, "5": 0.0, "10": 0.0, "100": 0.0, "101": 0.0,
                               "201": 0.0, "202": 0.0}}
    # A player who has built all this has long finished the tutorial.
    guides = {"CurGuideStepId": 0, "GuideCompleted": [1, 2, 3, 4, 5, 6, 7]}
    for key, value in (("BuildingSaveData", full_station()), ("FrequentSaveData", wallet), ("GuideSaveDate", guides)):
        db.execute("INSERT INTO kv(key, value) VALUES(?, ?)", (key, json.dumps(value, separators=(",", ":"))))
    db.commit()
    db.close()
    print("wrote " + path)


if __name__ == "__main__":
    main()
