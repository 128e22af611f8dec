#!/usr/bin/env python3
"""Writes the station scene (Scenes/GameScene.json) and the primitive-mesh model templates it loads.

The station is sized from the committed tables in assets/Configs: parking bays per parking level,
one security machine per machine row, shelves for the supermarket's top level, ticket-queue standing
points for the longest queue, one platform per `buyPlatform` entry. Output is deterministic.

    python3 tools/scene/generate.py [--out ASSET_DIR]
"""
import argparse
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONFIGS = os.path.join(ROOT, "assets", "Configs")

# ---------------------------------------------------------------- tree

class Ref:
    def __init__(self, node):
        self.node = node


class Node:
    def __init__(self, name, pos=(0, 0, 0), yaw=0.0, active=True, layer=None, comps=None):
        self.name = name
        self.pos = [float(p) for p in pos]
        self.yaw = float(yaw)
        self.active = active
        self.layer = layer
        self.comps = comps or []  # list of (type, fields)
        self.children = []
        self.parent = None

    def add(self, child):
        if any(c.name == child.name for c in self.children):
            raise ValueError("duplicate child name %s under %s" % (child.name, self.path()))
        child.parent = self
        self.children.append(child)
        return child

    def comp(self, type_name, **fields):
        self.comps.append((type_name, fields))
        return self

    def path(self):
        parts = []
        n = self
        while n is not None:
            parts.append(n.name)
            n = n.parent
        return list(reversed(parts))


def rel_path(owner, target):
    a, b = owner.path(), target.path()
    k = 0
    while k < len(a) and k < len(b) and a[k] == b[k]:
        k += 1
    parts = [".."] * (len(a) - k) + b[k:]
    return "/".join(parts) if parts else "."


def num(v):
    if isinstance(v, float) and v == int(v) and abs(v) < 1e9:
        return int(v)
    if isinstance(v, float):
        return round(v, 4)
    return v


def encode(owner, value):
    if isinstance(value, Ref):
        return {"ref": rel_path(owner, value.node)}
    if isinstance(value, (list, tuple)):
        return [encode(owner, v) for v in value]
    if isinstance(value, dict):
        return {k: encode(owner, v) for k, v in value.items()}
    return num(value)


def node_json(n):
    out = {"name": n.name}
    if not n.active:
        out["active"] = False
    if n.layer:
        out["layer"] = n.layer
    t = {}
    if any(p != 0 for p in n.pos):
        t["position"] = [num(p) for p in n.pos]
    if getattr(n, "euler", None):
        t["rotation"] = [num(float(a)) for a in n.euler]
    elif n.yaw != 0:
        t["rotation"] = [0, num(n.yaw), 0]
    if t:
        out["transform"] = t
    if n.comps:
        out["components"] = [{"type": ty, "fields": encode(n, f)} for ty, f in n.comps]
    if n.children:
        out["children"] = [node_json(c) for c in n.children]
    return out


def dump(value, indent=0):
    """Objects one per line with their children indented; everything else compact."""
    if isinstance(value, dict) and "children" in value:
        pad = "  " * (indent + 1)
        head = {k: v for k, v in value.items() if k != "children"}
        s = json.dumps(head, ensure_ascii=False, separators=(", ", ": "))[:-1]
        kids = (",\n").join(pad + dump(c, indent + 1) for c in value["children"])
        return s + ', "children": [\n' + kids + "\n" + "  " * indent + "]}"
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


# ---------------------------------------------------------------- models

def prim(name, shape, size, color, pos=(0, 0, 0), yaw=0.0, active=True):
    return Node(name, pos, yaw, active).comp("PrimitiveMesh", shape=shape, size=[float(s) for s in size], color=color)


def box(name, size, color, pos=(0, 0, 0), yaw=0.0, active=True):
    """A box standing on y = pos.y (its base at the given height)."""
    return prim(name, "Box", size, color, (pos[0], pos[1] + size[1] / 2.0, pos[2]), yaw, active)


def floor(name, size, color, pos=(0, 0, 0), active=True):
    """A thin floor slab whose top sits just above the hall floors."""
    return box(name, (size[0], 0.04, size[1]), color, (pos[0], -0.09, pos[2]), active=active)


def label(text, pos, size, key=None):
    """A room's name over it, facing the camera; with a text key it shows the player's language."""
    if key:
        return Node("NameLabel", pos).comp("TextMesh", text=text, textKey=key, fontSize=size, color="#FFFFFF")
    return Node("NameLabel", pos).comp("TextMesh", text=text, fontSize=size, color="#FFFFFF")


def shade(color, grade, step=0.08):
    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    f = 1.0 - min(0.5, step * (grade - 1))
    return "#%02X%02X%02X" % (int(r * f), int(g * f), int(b * f))


def template(name, parts):
    root = Node(name)
    for p in parts:
        root.add(p)
    return root


# ---------------------------------------------------------------- tables

def load(name):
    with open(os.path.join(CONFIGS, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def rows(text):
    return [[float(x) for x in r.split(",")] for r in text.split("|")] if text else []


def floats(text):
    return [float(x) for x in text.split(",")] if text else []


# ---------------------------------------------------------------- content

TRANSPORT = [
    # id, name, platform kind, vehicle kind, model name, colour, area (x0, x1, z0), ground colour
    (2, "ShortDistanceBus", 5, 6, "KEYUN_BUS_S", "#E8A33D", (-104, -56, 28), "#5A5A5A"),
    (3, "LongDistanceBus", 7, 8, "KEYUN_BUS_L", "#D9643A", (-52, -4, 28), "#555555"),
    (4, "Rail", 9, 10, "KEYUN_LO_TRAIN", "#3A7BD9", (4, 52, 28), "#6B5A48"),
    (5, "HighRail", 11, 12, "KEYUN_LO_GT", "#EDEDED", (56, 104, 28), "#6B5A48"),
    (6, "Ship", 14, 15, "KEYUN_SHIP", "#2F9E8F", (-104, -56, 68), "#2C6FB0"),
    (7, "OceanLiner", 16, 17, "KEYUN_LINER", "#F2F2F2", (-52, -4, 68), "#2C6FB0"),
    (8, "Helicopter", 18, 19, "KEYUN_HELI", "#C23B3B", (4, 52, 68), "#6E8C5A"),
    (9, "Balloon", 20, 21, "KEYUN_BALLOON", "#E04FA0", (56, 104, 68), "#7FA36A"),
    (10, "RegionalJet", 22, 23, "KEYUN_JET", "#9AA7B8", (-104, -56, 108), "#4A4A4A"),
    (11, "Plane", 24, 25, "KEYUN_PLANE", "#D0D8E2", (-52, -4, 108), "#4A4A4A"),
    (12, "Rocket", 26, 27, "KEYUN_ROCKET", "#F0F0F0", (4, 104, 108), "#8C7B6A"),
]
FLOORS = {  # built floor of each transport room: road, land, sea and air families
    2: "#D9D2E0", 3: "#D6CCE0", 4: "#E8D6C0", 5: "#E6DCCF", 6: "#BFE0EE", 7: "#B8DAEC",
    8: "#CDE6C2", 9: "#D6EBC6", 10: "#ECEEF2", 11: "#E8ECF2", 12: "#F0E8E0",
}
SHOPS = [(15, "Coffee", "#8B5A2B"), (16, "Hamburger", "#E0A030"), (17, "Candy", "#F06EAA"),
         (18, "Milk", "#F5F5F5"), (19, "IceCream", "#8FD3F0")]
SHOP_KEYS = {15: "咖啡店", 16: "汉堡店", 17: "糖果店", 18: "牛奶店", 19: "冰淇淋店"}  # their names' text keys
SCENERY = {  # room id -> (not-built ground, construction, built ground, upgrade)
    3: ("BusGround1", "BusGroundBuilding", "BusGround2", None),
    4: ("trainGround1", "trainGroundBuilding", "trainGround2", "trainUpgrade"),
    5: ("HighRailGround1", "HighRailGroundBuilding", "HighRailGround2", "HighRailUpgrade"),
    6: ("ShipGround1", "ShipGroundBuilding", "ShipGround2", "ShipUpgrade"),
    7: ("OceanLinerGround1", "OceanLinerGroundBuilding", "OceanLinerGround2", "OceanLinerUpgrade"),
    8: ("HelicopterGround1", "HelicopterGroundBuilding", "HelicopterGround2", "HelicopterUpgrade"),
    9: ("BalloonGround1", "BalloonGroundBuilding", "BalloonGround2", "BalloonUpgrade"),
    10: ("RegionalJetGround0", "RegionalJetGroundBuilding", "RegionalJetGround1", "RegionalUpgrade"),
    11: (None, "PlaneGroundBuilding", "PlaneGround2", "PlaneUpgrade"),  # not-built ground: RegionalJetGround1
    12: ("RocketGround0", "RocketGroundBuilding", "RocketGround1", "RocketUpgrade"),
}
RAIL_LISTS = {2: "shortBusList", 3: "longBusList", 4: "trainList", 5: "highTrainList", 6: "shipQueueList",
              7: "oceanLinerQueueList", 8: "helicopterQueueList", 9: "balloonQueueList",
              10: "regionalQueueList", 11: "planeQueueList", 12: "rocketQueueList"}
AIR = {19: "air", 21: "air", 23: "air", 25: "air", 27: "air"}
CUSTOMER_FAMILIES = ["BL", "DJ", "GF", "GR", "GRIL", "HJT", "JT", "KD", "LF", "SS", "WY", "XF", "YD"]
TAXI_NAMES = (["CAR_1_1", "CAR_1_5", "CAR_1_9", "CAR_1_10", "CAR_1_11", "CAR_1_6", "CAR_1_7", "CAR_1_8",
               "CAR_1_2", "CAR_1_3", "CAR_1_4"] +
              ["CAR_%d_%d" % (a, b) for a in range(2, 7) for b in range(1, 5)])
SECURITY_MACHINE_GRADES = 5
TRAIN_KINDS = (10, 12)


class Builder:
    def __init__(self):
        self.templates = {}  # asset path -> Node
        self.nav = []        # (name, graphs, tag, x0, z0, x1, z1)
        self.station = Node("Station")
        self.named = {}      # BuildingCom field -> Node

    def walk(self, name, x0, z0, x1, z1, tag=0, graphs=(0, 1)):
        self.nav.append((name, list(graphs), tag, x0, z0, x1, z1))

    def tmpl(self, path, parts, comps=()):
        n = template(path.split("/")[-1], parts)
        for ty, f in comps:
            n.comp(ty, **f)
        self.templates[path] = n
        return n


def queue_corners(head, row_len, rows_needed, direction=1.0, step=-1.0):
    """Serpentine corners: rows along x of row_len points, stepping `step` on z between rows."""
    x, y, z = head
    pts = [(x, y, z)]
    for r in range(rows_needed):
        x = x + direction * row_len
        pts.append((x, y, z))
        if r + 1 < rows_needed:
            z = z + step
            pts.append((x, y, z))
        direction = -direction
    return pts


def standing_points(corners, interval=1.0):
    count = 1
    for p, q in zip(corners, corners[1:]):
        count += int(math.floor(math.dist(p, q) / interval + 1e-6))
    return count


def add_queue(b, parent, name, corners, item_fields, world_origin):
    """An ItemQueue object at parent-local origin with its corner children (positions local to the queue)."""
    ox, oy, oz = world_origin
    q = Node(name, world_origin)
    qp = q.add(Node("QueuePoints"))
    for i, (x, y, z) in enumerate(corners):
        qp.add(Node("Corner%d" % i, (x - ox, y - oy, z - oz)))
    parent.add(q)
    return q, qp


def build(out_dir):
    b = Builder()
    transport = {r["id"]: r for r in load("TransportBuildingConfig")}
    parking = load("ParkingConfigData")[0]
    security = load("SecurityConfig")
    shops_cfg = {r["id"]: r for r in load("SupermarketConfig")}
    managers = load("ManagerConfig")
    bay_count = max(len(rows(parking["parkingValue"])), int(max(r[0] for r in rows(parking["parkingValue"]))))
    st = b.station

    # ---- ground, road and camera
    st.add(Node("BootObj"))
    cam = st.add(Node("MainCamera", (0, 60, -52), 0))
    cam.comps.append(("Camera", {"main": True, "orthographicSize": 26.0, "minAspect": 0.9, "nearClipPlane": 0.3, "farClipPlane": 500.0}))
    cam.comps.append(("MyDragCamera", {"rangeX": [-90.0, 90.0], "rangeZ": [-70.0, 90.0], "cameraStartPos": [0.0, 60.0, -52.0],
                                       "Sensitivity": 1.0, "Dampening": 10.0, "Inertia": 0.1, "zoomRange": [20.0, 60.0]}))
    cam.euler = (45, 0, 0)
    # the music player rides with the camera
    cam.add(Node("Music").comp("AudioSource", loop=True, positional=False, outputGroup="Music"))
    env = st.add(Node("Environment"))
    env.add(box("Ground", (216, 0.1, 210), "#B5D39A", (0, -0.2, 40)))
    env.add(box("Road", (220, 0.1, 10), "#77737F", (0, -0.1, -51)))
    for i in range(22):
        env.add(box("RoadMark%d" % i, (4, 0.02, 0.4), "#F2F2F2", (-105 + 10 * i, 0, -51)))
    env.add(box("Plaza", (104, 0.05, 30), "#EAD9BE", (0, -0.1, -31)))
    subway = env.add(Node("SubwayExit", (40, 0, -38)))
    subway.add(box("Roof", (10, 0.4, 6), "#6F9BD8", (0, 3, 0)))
    subway.add(box("Stairs", (6, 0.3, 4), "#A9A3AE", (0, 0, 0)))
    subway.add(box("Sign", (1, 1, 0.2), "#6F9BD8", (-4, 3.4, 3)))
    env.add(box("StationFrontWallL", (44, 5, 1), "#F4E7D3", (-30, 0, -17)))
    env.add(box("StationFrontWallR", (44, 5, 1), "#F4E7D3", (30, 0, -17)))
    env.add(box("StationRoof", (18, 0.5, 2), "#E4876F", (0, 5, -17)))
    env.add(box("HallFloor", (104, 0.05, 22), "#F6EBDA", (0, -0.1, 11)))
    env.add(box("EntranceFloor", (52, 0.05, 12), "#EFDDC4", (0, -0.1, -10)))
    env.add(box("Corridor", (208, 0.05, 6), "#EDE2CF", (0, -0.1, 25)))
    env.add(box("Corridor2", (208, 0.05, 8), "#EDE2CF", (0, -0.1, 64)))
    env.add(box("Corridor3", (208, 0.05, 8), "#EDE2CF", (0, -0.1, 104)))
    env.add(box("Spine", (8, 0.05, 80), "#EDE2CF", (0, -0.1, 68)))
    # toy trees on the lawns nobody walks: beside the entrance and along the road
    trees = env.add(Node("Trees"))
    spots = [(-46, -6), (-39, -12), (-48, -13), (38, -12), (46, -5), (48, -13)]
    spots += [(-102 + 12 * i, -62 - 2 * (i % 2)) for i in range(18)]
    for i, (tx, tz) in enumerate(spots):
        t = trees.add(Node("Tree%d" % i, (tx, 0, tz)))
        t.add(prim("Trunk", "Cylinder", (0.5, 1.4, 0.5), "#A9785A", (0, 0.7, 0)))
        leaf = ("#86C46E", "#9BD07A", "#79B766")[i % 3]
        if i % 4 == 3:
            t.add(prim("Crown", "Sphere", (2.6, 2.4, 2.6), leaf, (0, 2.4, 0)))
        else:
            t.add(prim("Crown", "Cone", (2.6, 2.6, 2.6), leaf, (0, 2.5, 0)))
            t.add(prim("Top", "Cone", (1.9, 2.0, 1.9), shade(leaf, 2, 0.06), (0, 3.7, 0)))

    # ---- walkable shapes (tag 1: before security; tag 0: the rest)
    b.walk("Plaza", -52, -46, 52, -18, tag=1)
    b.walk("ParkingLot", -92, -44, -52, -22, tag=1)
    b.walk("EntranceDoor", -8, -18, 8, -16, tag=1)
    b.walk("EntranceHall", -26, -16, 26, -4, tag=1)
    b.walk("Hall", -30, 0, 30, 22)
    b.walk("SupermarketFloor", 30, 0, 52, 22)
    b.walk("ShopStreet", -52, 0, -30, 22)
    b.walk("Corridor", -104, 22, 104, 28)
    b.walk("SpineA", -4, 28, 4, 60)
    b.walk("Corridor2", -104, 60, 104, 68)
    b.walk("SpineB", -4, 68, 4, 100)
    b.walk("Corridor3", -104, 100, 104, 108)

    # ---- global paths
    paths = st.add(Node("Paths"))
    paths.add(Node("TaxiStartPath").comp("Path", globalName="TaxiStartPath",
                                         points=[[-118.0, 0.0, -53.0], [-62.0, 0.0, -53.0]]))
    paths.add(Node("TaxiLeavePath").comp("Path", globalName="TaxiLeavePath",
                                         points=[[-54.0, 0.0, -40.0], [-48.0, 0.0, -44.0], [-46.0, 0.0, -49.0],
                                                 [118.0, 0.0, -49.0]]))

    buildings = st.add(Node("Buildings", layer="Buildings"))
    scenery = st.add(Node("Scenery"))
    rails = {}
    rooms = {}

    def room_common(node, rid, model, focus, size, center=(0, 1, 0), scaffold=True):
        node.layer = "Buildings"
        pp = node.add(Node("PlacePoint"))
        fp = node.add(Node("FocusPoint", focus))
        fields = {"id": rid, "isNeedReplace": False, "placePoint": Ref(pp), "focusPoint": Ref(fp), "tempModelName": model,
                  "unlockedShowObjs": []}
        if scaffold:
            sc = node.add(Node("Scaffold", active=False))
            sc.add(box("Frame", (6, 4, 6), "#C8A040"))
            sc.add(box("Poles", (6.4, 0.3, 6.4), "#8A6A20", (0, 4, 0)))
            sc.add(Node("SHADOW", (0, 5, 0)))
            fields["buildingObj"] = Ref(sc)
        node.comps.append(("BoxCollider", {"center": list(map(float, center)), "size": [float(s) for s in size]}))
        rooms[rid] = node
        return fields, pp

    # ---- parking lot (room 1)
    park = buildings.add(Node("Room_1_Parking", (-72, 0, -33)))
    pfields, _ = room_common(park, 1, "PARKING", (0, 0, 0), (40, 2, 22))
    pfields["isNeedReplace"] = True
    park.add(floor("Floor", (40, 22), "#CFC8D8"))
    park.add(label("Parking", (0, 4, 8), 22, key="停车场"))
    gate = scenery.add(Node("BarrierGate", (-62, 0, -45)))
    gate.comp("Animator", states=["DZ_Open", "DZ_Close"], defaultState="DZ_Close")
    gate.add(box("Post", (0.6, 1.2, 0.6), "#444444", (-2.5, 0, 0)))
    # the arm turns up about its end on the post
    pivot = gate.add(Node("ArmPivot", (-2.5, 1.1, 0)))
    pivot.add(box("Arm", (5, 0.2, 0.2), "#E03030", (2.5, -0.1, 0)))
    gate.comp("StateTweens", tweens=[
        {"state": "DZ_Open", "target": Ref(pivot), "rotation": [0.0, 0.0, 80.0], "duration": 0.4, "ease": "OutQuad"},
        {"state": "DZ_Close", "target": Ref(pivot), "rotation": [0.0, 0.0, 0.0], "duration": 0.5, "ease": "InOutSine"}])
    for i in range(bay_count):
        bx = -88 + 6 * i
        bay = park.add(Node("Bay%d" % i, (bx + 72, 0, 3)))
        up = bay.add(Node("UsedPoint", (1.6, 0, 0), 90))
        # from the barrier gate at the road into the bay (points local to the bay)
        ep = bay.add(Node("EnterPath").comp("Path", points=[[-62.0 - bx, 0.0, -20.0], [-62.0 - bx, 0.0, -12.0],
                                                             [0.0, 0.0, -6.0], [0.0, 0.0, 0.0]]))
        lp = bay.add(Node("LeavePath").comp("Path", points=[[0.0, 0.0, 0.0], [0.0, 0.0, -6.0]]))
        bay.add(box("Lines", (3.2, 0.02, 5.5), "#F0F0F0", (0, 0, 0)))
        bay.comp("ItemPark", id=1, usedPoint=Ref(up), useDuration=4.0, maxGrade=1, enterPath=Ref(ep), leavePath=Ref(lp))
    park.comps.insert(0, ("RoomLvOneByOne", pfields))
    for g in range(1, bay_count + 1):
        b.tmpl("Buildings/Room/Room_1/PARKING_%d" % g,
               [box("Booth", (3, 3, 3), shade("#5A7FA0", g), (14, 0, -10))] +
               [box("Lamp%d" % k, (0.3, 4, 0.3), "#777777", (-18 + 8 * k, 0, 10)) for k in range(g)])

    # ---- security checkpoint (room 13)
    sec = buildings.add(Node("Room_13_Security", (0, 0, -2)))
    sfields, _ = room_common(sec, 13, "SECURITY", (0, 0, 4), (36, 2, 8))
    sfields["isNeedReplace"] = True
    sec.add(floor("Floor", (38, 8), "#BFD8EC"))
    sec.add(label("Security", (-30, 1, 0), 22, key="安检机标题"))
    sec_count = len(security)
    for i in range(sec_count):
        mx = -15 + 6 * i if sec_count <= 6 else -15 + 30.0 * i / (sec_count - 1)
        m = sec.add(Node("SecurityMachine%d" % i, (mx, 0, 0)))
        up = m.add(Node("UsedPoint", (0, 0, 0), 0))
        pp = m.add(Node("PlacePoint"))
        qp = m.add(Node("QueuePoints"))
        qp.add(Node("Corner0", (0, 0, -3)))
        qp.add(Node("Corner1", (0, 0, -11)))
        m.comp("ItemQueue", id=2, usedPoint=Ref(up), useDuration=3.0, maxGrade=SECURITY_MACHINE_GRADES,
               isHaveShowObj=True, placePoint=Ref(pp), initShowGrade=0, tempModelName="SECURITY_MACHINE",
               queueParent=Ref(qp), queueInterval=1.0, queueCount=9, waitForUse=0, waitForItemID=0,
               isTicketOffice=False, isCanChangeMaxLength=False)
        b.walk("SecurityLane%d" % i, mx - 1, -4, mx + 1, 0)
    for g in range(1, SECURITY_MACHINE_GRADES + 1):
        b.tmpl("Buildings/Items/Item_2/SECURITY_MACHINE_%d" % g,
               [box("FrameL", (0.4, 2.4, 1.6), shade("#7A8FA8", g), (-1.2, 0, 0)),
                box("FrameR", (0.4, 2.4, 1.6), shade("#7A8FA8", g), (1.2, 0, 0)),
                box("Top", (2.8, 0.4, 1.6), shade("#4A6A90", g), (0, 2.4, 0)),
                box("Belt", (1.2, 0.8, 3), "#5E5868", (-2.2, 0, 0))])
    sec.comps.insert(0, ("RoomLvOneByOne", sfields))
    for g in range(1, sec_count + 1):
        parts = [box("Counter%d" % k, (3.4, 1.1, 1.4), shade("#9C9C9C", g), (-18 + 6 * k, 0, 0)) for k in range(sec_count + 1)]
        seat = Node("LobbySeat")
        lv2 = seat.add(Node("Lv2Objs", (0, 0, 0)))
        for k in range(3):
            lv2.add(box("Bench%d" % k, (4, 0.6, 1), "#6A8FB0", (18 + 4.5 * k - 4.5, 0, 12)))
        c1 = seat.add(Node("Lv1NavCut", (22, 0, 12)).comp("NavBoxCut", size=[4.0, 2.0, 2.0]))
        c2 = seat.add(Node("Lv2NavCut", (18, 0, 12)).comp("NavBoxCut", size=[14.0, 2.0, 2.0]))
        seat.add(box("Bench", (4, 0.6, 1), "#6A8FB0", (22, 0, 12)))
        seat.comp("LobbySeat", lv2ShowObjs=Ref(lv2), lv1NavCut=Ref(c1), lv2NavCut=Ref(c2))
        b.tmpl("Buildings/Room/Room_13/SECURITY_%d" % g, parts + [seat])

    # ---- supermarket (room 14) and shops (15..19)
    sm_cfg = shops_cfg.get(14)
    sm_max = int(floats(sm_cfg["paymentInfo"])[4]) if sm_cfg else 6
    shelf_count = (sm_max - 1) // 2 + 1
    sm = buildings.add(Node("Room_14_SuperMarket", (41, 0, 11)))
    mfields, _ = room_common(sm, 14, "SUPERMARKET", (0, 0, 0), (22, 2, 22))
    mfields["isNeedReplace"] = True
    mark = sm.add(Node("BuildMark", (0, 0, 0), active=False))
    mark.add(prim("Sign", "Cylinder", (2, 0.2, 2), "#3BCC33", (0, 0.1, 0)))
    mfields["buildMarkObj"] = Ref(mark)
    shelves = []
    for i in range(shelf_count):
        sx = -6 + 6.0 * i * (2 if shelf_count <= 2 else 1) * (3.0 / max(3, shelf_count))
        sh = sm.add(Node("Shelves%d" % i, (sx, 0, 5)))
        up = sh.add(Node("UsedPoint", (0, 0, -2.2), 0))
        up.add(Node("Area").comp("BoxCollider", center=[0.0, 0.5, 0.0], size=[4.0, 1.0, 1.5]))
        sh.add(box("Model", (4.5, 2.2, 1.2), "#C08040", (0, 0, 0)))
        sh.comp("ItemArea", id=4, usedPoint=Ref(up), useDuration=5.0, useReward=0.0, maxGrade=1, space=1.0, maxCount=0)
        shelves.append(sh)
    cash = sm.add(Node("Cashier", (-7, 0, -7)))
    cup = cash.add(Node("UsedPoint", (0, 0, 0), -90))
    cpp = cash.add(Node("PlacePoint"))
    cash.add(box("Counter", (1.2, 1.1, 2.4), "#B03030", (-1.6, 0, 0)))
    cqp = cash.add(Node("QueuePoints"))
    cqp.add(Node("Corner0", (2, 0, 0)))
    cqp.add(Node("Corner1", (12, 0, 0)))
    cash.comp("ItemQueue", id=13, usedPoint=Ref(cup), useDuration=3.0, maxGrade=1, isHaveShowObj=False, placePoint=Ref(cpp),
              tempModelName="CASHIER", queueParent=Ref(cqp), queueInterval=1.0, queueCount=11, waitForUse=0, waitForItemID=0,
              isTicketOffice=False, isCanChangeMaxLength=False)
    mfields["checkerItem"] = Ref(cash)
    mfields["canUpgradeItems"] = [Ref(s) for s in shelves]
    shown = sm.add(Node("UnlockedObjs"))
    shown.add(floor("Floor", (22, 22), "#F8DDB0"))
    shown.add(box("Awning", (22, 0.4, 2), "#F4C85A", (0, 4, -11)))
    sm.add(label("Supermarket", (0, 5, 9), 22, key="超市"))
    mfields["unlockedShowObjs"] = [Ref(shown)]
    sm.comps.insert(0, ("RoomLvOneByOne", mfields))
    for g in range(1, sm_max + 1):
        b.tmpl("Buildings/Room/Room_14/SUPERMARKET_%d" % g,
               [box("WallBack", (22, 4, 0.5), shade("#E9D6B0", g), (0, 0, 10.8)),
                box("WallSide", (0.5, 4, 22), shade("#E9D6B0", g), (10.8, 0, 0)),
                box("Sign", (8, 1.2, 0.3), "#D04040", (0, 4, -10.8))])

    for k, (rid, name, color) in enumerate(SHOPS):
        z = 2 + 4.5 * k
        shop = buildings.add(Node("Room_%d_%s" % (rid, name), (-46, 0, z)))
        f, _ = room_common(shop, rid, name.upper(), (0, 0, 0), (8, 2, 4))
        f["isNeedReplace"] = True
        mk = shop.add(Node("BuildMark", active=False))
        mk.add(prim("Sign", "Cylinder", (2, 0.2, 2), "#3BCC33", (0, 0.1, 0)))
        f["buildMarkObj"] = Ref(mk)
        un = shop.add(Node("UnlockedObjs", active=False))
        un.add(floor("Floor", (8, 4), "#F6D2BE"))
        un.add(box("Kiosk", (6, 2.5, 3), color, (0, 0, 0)))
        shop.add(label(name, (-6, 3.4, 0), 16, key=SHOP_KEYS[rid]))
        f["unlockedShowObjs"] = [Ref(un)]
        im = shop.add(Node("IncomeMark", (0, 3.5, 0), active=False, layer="Buildings"))
        im.add(prim("Coin", "Cylinder", (1.2, 0.2, 1.2), "#F5C518", (0, 0, 0)))
        im.comp("IncomeMark", RoomId=rid).comp("BoxCollider", center=[0.0, 0.0, 0.0], size=[1.5, 1.5, 1.5])
        f["incomeMark"] = Ref(im)
        shop.comps.insert(0, ("RoomLvOneByOne", f))
        cfg = shops_cfg.get(rid)
        top = int(floats(cfg["paymentInfo"])[4]) if cfg else 3
        for g in range(1, top + 1):
            b.tmpl("Buildings/Room/Room_%d/%s_%d" % (rid, name.upper(), g),
                   [box("Kiosk", (6, 2.5 + 0.2 * g, 3), shade(color, g), (0, 0, 0)),
                    box("Roof", (6.6, 0.3, 3.6), "#704030", (0, 2.5 + 0.2 * g, 0))])

    # ---- reception
    rec = st.add(Node("Reception", (-24, 0, 14), layer="Buildings"))
    tip = rec.add(Node("Tip", (0, 3.5, 0), active=False))
    tip.add(prim("Badge", "Sphere", (0.8, 0.8, 0.8), "#E03030"))
    rec.add(box("Desk", (5, 1.1, 1.6), "#8A5A3A"))
    rec.comp("Reception", tip=Ref(tip)).comp("BoxCollider", center=[0.0, 1.0, 0.0], size=[5.0, 2.0, 2.0])

    # ---- transport areas
    ticket_caps = {}
    for rid, name, pkind, vkind, model, color, (x0, x1, z0), gcolor in TRANSPORT:
        cfg = transport[rid]
        bq = floats(cfg["buyQueueInfo"])
        max_queue = int(bq[1] + bq[2] * (bq[5] - 1))
        ticket_caps[rid] = max_queue
        platforms = len(floats(cfg["buyPlatform"]))
        stages = len(rows(cfg["levelStateInfo"])) + 1
        cx = (x0 + x1) / 2.0
        width = x1 - x0
        graphs = (1,) if rid == 3 else (0, 1)
        b.walk("Terminal_%s" % name, x0 + 2, z0, x1 - 2, z0 + 16, graphs=graphs)
        room = buildings.add(Node("Room_%d_%s" % (rid, name), (cx, 0, z0 + 8)))
        f, _ = room_common(room, rid, model, (0, 0, 8), (width - 4, 2, 16))
        # ticket counter with a serpentine line long enough for the longest queue
        row_len = 8
        nrows = 1
        head = (x0 + 8.0, 0.0, z0 + 11.0)
        while standing_points(queue_corners(head, row_len, nrows)) < max_queue + 2:
            nrows += 1
        corners = queue_corners(head, row_len, nrows)
        tq = Node("TicketQueue", (x0 + 5.5 - cx, 0, 3))
        room.add(tq)
        tup = tq.add(Node("UsedPoint", (1.0, 0, 0), -90))
        tpp = tq.add(Node("PlacePoint"))
        tqp = tq.add(Node("QueuePoints"))
        for i, (qx, qy, qz) in enumerate(corners):
            tqp.add(Node("Corner%d" % i, (qx - (x0 + 5.5), qy, qz - (z0 + 11))))
        tq.comp("ItemQueue", id=3, usedPoint=Ref(tup), useDuration=3.0, maxGrade=stages, isHaveShowObj=True, placePoint=Ref(tpp),
                initShowGrade=0, tempModelName=model + "_CHECKER", queueParent=Ref(tqp), queueInterval=1.0,
                queueCount=max_queue, waitForUse=1, waitForItemID=pkind, isTicketOffice=True, isCanChangeMaxLength=True)
        f["ticketQueue"] = Ref(tq)
        for g in range(1, stages + 1):
            b.tmpl("Buildings/Items/Item_3/%s_CHECKER_%d" % (model, g),
                   [box("Desk", (1.4, 1.2, 3), shade(color, g), (0, 0, 0)), box("Screen", (0.2, 0.8, 1.2), "#202830", (0, 1.2, 0))])
        # platforms
        pq = []
        span = min(12.0, (width - 20.0) / max(1, platforms - 1)) if platforms > 1 else 0
        pxs = [cx + 6 + span * (i - (platforms - 1) / 2.0) for i in range(platforms)]
        for i, px in enumerate(pxs):
            p = room.add(Node("Platform%d" % i, (px - cx, 0, 7.5)))
            pup = p.add(Node("UsedPoint", (0, 0, 0), 0))
            ppp = p.add(Node("PlacePoint"))
            pm = p.add(Node("PlatformModel", active=False))
            pm.add(box("Slab", (8, 0.3, 2), "#BFBFBF", (0, 0, 1.5)))
            pm.add(box("Edge", (8, 0.05, 0.3), "#F2D33A", (0, 0.3, 2.4)))
            pqp = p.add(Node("QueuePoints"))
            pqp.add(Node("Corner0", (0, 0, -1)))
            pqp.add(Node("Corner1", (0, 0, -7)))
            p.comp("ItemQueue", id=pkind, usedPoint=Ref(pup), useDuration=1.0, maxGrade=1, isHaveShowObj=False,
                   placePoint=Ref(ppp), tempModelName=model + "_PLATFORM", queueParent=Ref(pqp), queueInterval=1.0,
                   queueCount=7, waitForUse=2, waitForItemID=vkind, isTicketOffice=False, platformModel=Ref(pm),
                   isCanChangeMaxLength=False)
            pq.append(p)
        f["platformQueues"] = [Ref(p) for p in pq]
        # vehicles: one train for all platforms, else one vehicle per platform
        groups = [pq] if vkind in TRAIN_KINDS else [[p] for p in pq]
        vehicles = []
        for i, grp in enumerate(groups):
            vx = (sum(pxs) / len(pxs)) if vkind in TRAIN_KINDS else pxs[i]
            v = room.add(Node("Vehicle%d" % i, (vx - cx, 0, 13), -90))
            vup = v.add(Node("UsedPoint"))
            air = vkind in AIR
            if air:
                ent = [[0.0, 30.0, -40.0], [0.0, 8.0, -10.0], [0.0, 0.0, 0.0]]
                lea = [[0.0, 0.0, 0.0], [0.0, 8.0, 12.0], [0.0, 30.0, 45.0]]
            else:
                ent = [[0.0, 0.0, -45.0], [0.0, 0.0, 0.0]]
                lea = [[0.0, 0.0, 0.0], [0.0, 0.0, 45.0]]
            if vkind == 19:  # the helicopter comes straight down on its pad
                ent = [[0.0, 25.0, 0.0], [0.0, 0.0, 0.0]]
                lea = [[0.0, 0.0, 0.0], [0.0, 25.0, 0.0]]
            ep = v.add(Node("EnterPath").comp("Path", points=ent))
            lp = v.add(Node("LeavePath").comp("Path", points=lea))
            mv = v.add(Node("Move").comp("PathFollower", speed=12.0 if not air else 15.0, orientToPath=vkind != 19))
            vpp = mv.add(Node("PlacePoint"))
            board = v.add(Node("ArrivalBoard", (0, 4, -4), 90, active=False))
            board.add(box("Panel", (3, 1.2, 0.2), "#202020", (0, 0, 0)))
            txt = v.add(Node("ArrivalTime", (0, 4.7, -4), 90, active=False).comp("TextMesh", text="", fontSize=24, color="#FFFFFF"))
            chg = v.add(Node("ChangeModelEffect", active=False).comp("ParticleSystem", duration=1.0, startDelay=0.0))
            brk = mv.add(Node("BreakDownEffect", (0, 3, 0), active=False).comp("ParticleSystem", duration=2.0, startDelay=0.0, loop=True))
            v.comp("ItemTransportation", id=vkind, usedPoint=Ref(vup), maxGrade=stages, isHaveShowObj=True, placePoint=Ref(vpp),
                   initShowGrade=0, tempModelName=model, move=Ref(mv), enterPath=Ref(ep), leavePath=Ref(lp),
                   dependPlatforms=[Ref(p) for p in grp], nextArrivalModel=Ref(board), nextArrivalTime=Ref(txt),
                   changeModelEffect=Ref(chg), breakDownEffect=Ref(brk), startDelay=5.0 + 3 * i, maxWaitDuration=15.0)
            vehicles.append(v)
        f["transportationItems"] = [Ref(v) for v in vehicles]
        name_label = room.add(Node("BuildingName", (0, 6, -8)).comp("TextMesh", text=name, fontSize=26, color="#FFFFFF"))
        f["buildingName"] = Ref(name_label)
        shown = room.add(Node("UnlockedObjs", active=False))
        shown.add(floor("Floor", (width - 4, 16), FLOORS[rid]))
        shown.add(box("Canopy", (width - 6, 0.4, 4), shade(color, 2), (0, 4, 6)))
        f["unlockedShowObjs"] = [Ref(shown)]
        room.comps.insert(0, ("RoomMultiTransport", f))
        vehicle_models(b, vkind, model, color, stages)
        # queue rails: object i is shown for queue level i + 1
        rl = []
        rail_root = scenery.add(Node("QueueRails_%s" % name, (x0 + 8, 0, z0 + 11)))
        for lv in range(1, int(bq[5]) + 1):
            n = rail_root.add(Node("QueueRail_%d" % lv, active=False))
            length = min(row_len, 2 + lv)
            n.add(box("Rail", (length, 0.9, 0.1), "#C0A060", (length / 2.0, 0, -0.5)))
            rl.append(n)
        b.named[RAIL_LISTS[rid]] = rl
        # scenery of the area
        area = scenery.add(Node("Area_%s" % name, (cx, 0, z0 + 24)))
        if rid in SCENERY:
            g1, gb, g2, up = SCENERY[rid]
            if g1:
                b.named[g1] = area.add(box(g1, (width, 0.05, 16), "#8FA36A", (0, 0, 0)))
            b.named[gb] = area.add(box(gb, (width - 8, 3, 10), "#C8A040", (0, 0, 0), active=False))
            b.named[g2] = area.add(box(g2, (width, 0.05, 16), gcolor, (0, 0, 0), active=False))
            if up:
                b.named[up] = area.add(box(up, (width - 10, 0.6, 2), shade(color, 3), (0, 0, -6.5), active=False))
        else:
            area.add(box("Ground", (width, 0.05, 16), gcolor, (0, 0, 0)))

    # doors, fences and the long-distance bus counter
    def door(name, pos, size, color="#8A6A4A", active=True):
        b.named[name] = scenery.add(box(name, size, color, pos, active=active))
    door("hallDoor", (28, 0, 24), (4, 3, 0.4))
    door("trainFence", (54, 0, 40), (0.4, 1.5, 24), "#A0A0A0")
    door("shipAreaDoor", (-56, 0, 64), (0.4, 3, 8), active=False)
    door("HelicopterDoor", (4, 0, 76), (0.4, 3, 8))
    door("planeAreaDoor", (-56, 0, 104), (0.4, 3, 8))
    door("longBusChecker", (-44, 0, 36), (2, 1.2, 3), "#D9643A", active=False)

    # ---- managers: patrol paths and effects per room that has managers
    mgr_rooms = sorted({int(m["targetBuilding"]) for m in managers})
    effects = st.add(Node("ManagerEffects"))
    patrols = st.add(Node("ManagerPaths"))
    manager_paths, manager_effects = [], []
    for rid in mgr_rooms:
        room = rooms.get(rid)
        if room is None:
            continue
        rx, _, rz = room.pos
        eff = effects.add(Node("Effect_%d" % rid, (rx, 6, rz), active=False))
        eff.add(prim("Glow", "Sphere", (1.5, 1.5, 1.5), "#FFD84A")).comp("ParticleSystem", duration=1.0, startDelay=0.0, loop=True)
        manager_effects.append({"roomID": rid, "effect": Ref(eff)})
        grp = patrols.add(Node("Patrol_%d" % rid))
        if 2 <= rid <= 12:
            pts = [(rx - 10, rz - 6), (rx + 10, rz - 6), (rx + 10, rz - 1), (rx - 10, rz - 1)]
        elif rid == 1:
            pts = [(-60, -40), (-56, -30), (-60, -24)]
        elif rid == 13:
            pts = [(-20, 3), (20, 3), (20, 6), (-20, 6)]
        else:
            pts = [(rx - 6, rz - 8), (rx + 6, rz - 8)]
        nodes = [grp.add(Node("P%d" % i, (x, 0, z))) for i, (x, z) in enumerate(pts)]
        manager_paths.append({"roomID": rid, "pointList": [Ref(n) for n in nodes]})

    # ---- area sounds
    snd = st.add(Node("AreaSounds"))
    sounds = []
    for nm, pos, sound in [("ParkingLot", (-72, 0, -33), "ParkingLot"), ("ShipWaves", (-80, 0, 92), "Wave"),
                           ("LinerWaves", (-28, 0, 92), "Wave"), ("Birds", (80, 0, 92), "BirdCall")]:
        n = snd.add(Node(nm, pos))
        sounds.append({"point": Ref(n), "soundName": sound})

    # ---- BuildingCom
    bc = st.add(Node("BuildingCom"))
    bc_fields = {k: (Ref(v) if isinstance(v, Node) else [Ref(x) for x in v]) for k, v in sorted(b.named.items())}
    bc_fields.update({"mapGraphsData": [0, 1], "barrierGateAnim": Ref(gate), "managerEffects": manager_effects,
                      "areaSounds": sounds})
    bc.comps.append(("BuildingCom", bc_fields))

    # ---- PublicPoints
    pts = st.add(Node("PublicPoints"))
    def group(name, coords):
        g = pts.add(Node(name))
        return [g.add(Node("P%d" % i, (x, 0, z))) for i, (x, z) in enumerate(coords)]
    starts = group("CustomerStartPoints", [(38, -34), (42, -34), (40, -32), (-20, -44), (20, -44)])
    idles = group("CustomerIdlePoints", [(-20, 8), (-10, 14), (0, 10), (10, 16), (20, 8), (0, 18), (-40, 24), (40, 24)])
    outside = group("OutsideIdlePoints", [(-30, -30), (-15, -36), (15, -36), (30, -28), (0, -26)])
    leave = group("InsideLeavePoints", [(-27, 3), (-28, 44)])
    enter = pts.add(Node("EnterStationPoint", (0, 0, -12)))
    pts.comp("PublicPoints", customerStartPoints=[Ref(n) for n in starts], customerIdlePoints=[Ref(n) for n in idles],
             outsideIdlePoints=[Ref(n) for n in outside], insideLeavePoint=[Ref(n) for n in leave],
             enterStationPoint=Ref(enter), idlePointRange=3.0, managerPathList=manager_paths)

    # ---- walkable shapes as NavShape components
    nav = st.add(Node("NavShapes"))
    for name, graphs, tag, x0, z0, x1, z1 in b.nav:
        nav.add(Node(name, ((x0 + x1) / 2.0, 0, (z0 + z1) / 2.0)).comp("NavShape", graphs=graphs, tag=tag,
                                                                          size=[float(x1 - x0), float(z1 - z0)]))

    entity_models(b, managers)

    files = {"Scenes/GameScene.json": '{"name": "GameScene", "objects": [\n  ' + dump(node_json(st), 1) + "\n]}"}
    for path, n in b.templates.items():
        files[path + ".json"] = dump(node_json(n))
    for rel, text in sorted(files.items()):
        target = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8", newline="\n") as f:
            f.write(text + "\n")
    return sorted(files)


def tap_collider(center, size):
    """A vehicle's tap area: its taps do nothing, so a tap on a broken vehicle does not reach the room."""
    return Node("Collider", layer="Vehicles").comp("BoxCollider", center=list(center), size=list(size)).comp("Selectable")


def vehicle_models(b, vkind, model, color, stages):
    folder = "Buildings/Items/Item_%d" % vkind
    if vkind in TRAIN_KINDS:
        b.tmpl(folder + "/" + model, [Node("Parts"), tap_collider((0.0, 1.5, 0.0), (4.0, 3.0, 10.0))],
               [("CombineTrain", {"itemId": vkind})])
        for g in range(1, stages + 1):
            c = shade(color, g)
            b.tmpl("%s/%s_%d_TOP" % (folder, model, g),
                   [box("Body", (3, 3, 9.6), c, (0, 0, 0)), prim("Nose", "Cone", (3, 3, 3), c, (0, 1.5, 6)),
                    box("Window", (3.1, 0.8, 2), "#203040", (0, 2, 3))])
            b.tmpl("%s/%s_%d_BODY" % (folder, model, g),
                   [box("Body", (3, 3, 9.6), c, (0, 0, 0)), box("Stripe", (3.1, 0.4, 9.6), "#D03030", (0, 1.2, 0))])
        return
    for g in range(1, stages + 1):
        c = shade(color, g)
        if vkind in (6, 8):
            parts = [box("Body", (3, 3, 10 + g * 0.4), c), box("Windows", (3.1, 0.9, 8), "#203040", (0, 1.6, 0)),
                     prim("WheelF", "Cylinder", (1, 0.6, 1), "#202020", (1.6, 0.5, 3), 0),
                     prim("WheelB", "Cylinder", (1, 0.6, 1), "#202020", (1.6, 0.5, -3), 0)]
        elif vkind in (15, 17):
            parts = [box("Hull", (5 + g * 0.3, 2, 16 + g), c, (0, -1, 0)), box("Deck", (4, 2, 8), "#F5F5F5", (0, 1, -1)),
                     prim("Funnel", "Cylinder", (1.2, 2.5, 1.2), "#C03030", (0, 4.2, -2))]
        elif vkind == 19:
            parts = [prim("Cabin", "Sphere", (3, 2.6, 4.5), c, (0, 1.5, 0)), box("Tail", (0.6, 0.6, 5), c, (0, 1.5, -4)),
                     box("Rotor", (9, 0.1, 0.4), "#303030", (0, 3, 0)), box("Skids", (2.6, 0.2, 4), "#404040", (0, 0, 0))]
        elif vkind == 21:
            parts = [prim("Envelope", "Sphere", (6, 7, 6), c, (0, 7, 0)), box("Basket", (2, 1.2, 2), "#8A5A3A", (0, 0, 0))]
        elif vkind == 27:
            parts = [prim("Body", "Cylinder", (3, 18 + g, 3), c, (0, 9, 0)), prim("Nose", "Cone", (3, 4, 3), "#D03030", (0, 20 + g, 0)),
                     box("Fins", (6, 2, 0.4), "#505050", (0, 0, 0))]
        else:  # jets and planes
            parts = [prim("Fuselage", "Capsule", (3, 3, 16 + g), c, (0, 2, 0)), box("Wings", (18 + g, 0.4, 3), c, (0, 1.8, 0)),
                     box("Tail", (0.4, 3, 2), "#3060B0", (0, 3, -7))]
        comps = []
        if vkind == 19:
            comps.append(("Animator", {"states": ["ZSFJ_FX", "ZSFJ_QF", "ZSFJ_JL"], "defaultState": "ZSFJ_JL"}))
        parts.append(tap_collider((0.0, 1.5, 0.0), (4.0, 3.0, 8.0)))
        b.tmpl("%s/%s_%d" % (folder, model, g), parts, comps)


def entity_models(b, managers):
    palette = ["#D94A4A", "#4A8AD9", "#4AD98A", "#D9C84A", "#9A4AD9", "#D97A4A", "#4AD9D0", "#7A7A7A", "#D94AA8",
               "#8AD94A", "#4A5AD9", "#D9A04A", "#5AB0A0"]
    for fi, fam in enumerate(CUSTOMER_FAMILIES):
        for v in range(1, 4):
            c = shade(palette[fi], v, 0.15)
            b.tmpl("Entities/Customers/KY_NPC_%s_%d" % (fam, v),
                   [prim("Body", "Capsule", (0.8, 1.4, 0.8), c, (0, 0.75, 0)),
                    prim("Head", "Sphere", (0.6, 0.6, 0.6), "#F0C8A0", (0, 1.72, 0))],
                   [("Animator", {"states": ["Idle", "Walk"], "defaultState": "Idle", "parameters": {"IsMove": False}})])
    for i, name in enumerate(TAXI_NAMES):
        c = ["#F5C518", "#F2F2F2", "#303030", "#C03030", "#3060C0"][i % 5]
        b.tmpl("Entities/CAR/" + name,
               [box("Body", (1.8, 0.9, 4.2), c, (0, 0.3, 0)), box("Cabin", (1.6, 0.7, 2.2), c, (0, 1.2, -0.2)),
                box("Glass", (1.62, 0.5, 2.0), "#203040", (0, 1.3, -0.2))])
    ids = [0] + sorted(int(m["id"]) for m in managers)
    for mid in ids:
        c = palette[mid % len(palette)] if mid else "#505050"
        eff = Node("Effect", active=False)
        eff.add(prim("Ring", "Cylinder", (1.6, 0.05, 1.6), "#FFD84A", (0, 0.05, 0)))
        eff.comp("ParticleSystem", duration=1.0, startDelay=0.0, loop=True)
        b.tmpl("Entities/RoleManagers/KY_NPC_JL_%d" % mid,
               [prim("Body", "Capsule", (0.7, 1.3, 0.7), c, (0, 0.8, 0)),
                prim("Head", "Sphere", (0.5, 0.5, 0.5), "#F0C8A0", (0, 1.7, 0)),
                box("Cap", (0.55, 0.15, 0.55), "#202060", (0, 1.9, 0)), eff],
               [("Animator", {"states": ["Idle", "Walk"], "defaultState": "Idle", "parameters": {"IsMove": False}})])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "assets"), help="asset folder to write into")
    args = ap.parse_args()
    files = build(args.out)
    print("wrote %d files under %s" % (len(files), args.out))


if __name__ == "__main__":
    main()
