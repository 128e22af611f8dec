"""A rough pacing estimate of the generated tables: a greedy player who plays three ten-minute sessions a
day, always buys the affordable purchase with the best gain for its price, collects the capped offline
earnings between sessions and one expedition of research per session.

This is a model of the station, not the game: passengers are a smooth flow, split evenly over the built
transport buildings up to each one's capacity; managers, ads, tasks and the store are left out. It only
tells whether the curves are in the right range; the game's own automatic player gives the real figures.
It runs well ahead of the game (it fills every counter evenly, and build timers here also run while away),
so read its days as a lower bound.
"""
import math
import os

VERBOSE = bool(os.environ.get("PACING_VERBOSE"))

SESSION_SECONDS = 600
SESSIONS_PER_DAY = 3
OFFLINE_CAP = 7200
DECISION_STEP = 5
UNLOCK_EVAL_LEVEL = 8         # a new building is valued at this level (its first levels cost little)
PROGRESS_VALUE = 0.002        # share of the income a player credits to a purchase that earns nothing now
DAYS = 24
RESEARCH_PER_SESSION = 7      # of each kind: one expedition a session, split over three kinds
TAXI_BAY_CYCLE = 12.0         # seconds a taxi holds a bay
VEHICLE_TURNAROUND = 10.0     # seconds a vehicle waits at the platform
INCOME_RATE = 0.5
OFFLINE_INCOME_RATE = 0.5


def fl(text):
    return [float(x) for x in text.split(",")] if text else []


def frows(text):
    return [fl(r) for r in text.split("|")] if text else []


class Station:
    def __init__(self, tables, wallet):
        self.t = tables
        self.coins = float(wallet.get(1, 0))
        self.research = {3: float(wallet.get(3, 0)), 4: float(wallet.get(4, 0)), 5: float(wallet.get(5, 0))}
        self.buildings = []
        for row in tables["TransportBuildingConfig"]:
            self.buildings.append({
                "row": row, "id": row["id"], "level": 0, "left": 0, "seat": 1, "queue": 1, "interval": 1,
                "unlock": fl(row["unlockCostInfo"]), "cond": fl(row["unlockConditions"]),
                "price": fl(row["ticketPriceInfo"]), "stages": frows(row["levelStateInfo"]),
                "upcond": frows(row["upgradeConditions"]), "seatInfo": fl(row["seatInfo"]),
                "intInfo": fl(row["intervalInfo"]), "qInfo": fl(row["buyQueueInfo"]),
                "seatCond": frows(row["seatUpgradeConditions"]), "intCond": frows(row["intervalUpgradeConditions"]),
                "qCond": frows(row["buyQueueUpgradeConditions"]),
            })
        self.machines = []
        for row in tables["SecurityConfig"]:
            self.machines.append({"id": row["id"], "level": 1 if row["id"] == 0 else 0, "left": 0,
                                  "unlock": fl(row["unlockCostInfo"]), "cond": fl(row["unlockCondition"]),
                                  "up": fl(row["upgradeCostInfo"]), "upcond": frows(row["upgradeConditions"]),
                                  "bands": frows(row["upgradeRewards"])})
        p = tables["ParkingConfigData"][0]
        self.parking = {"taxi": [frows(p["taxiValue"]), 1], "parking": [frows(p["parkingValue"]), 1],
                        "subway": [frows(p["subwayValue"]), 1]}
        goods = {g["id"]: g for g in tables["GoodsConfig"]}
        self.shops = []
        for row in tables["SupermarketConfig"]:
            self.shops.append({"id": row["id"], "build": fl(row["buildInfo"]), "built": False, "left": 0,
                               "goods": [[goods[int(g)], 0] for g in row["goodsIds"].split(",")],
                               "pay": fl(row["paymentInfo"]), "cashier": 1})
        self.station = 1
        self.station_rows = {r["level"]: r for r in tables["TransportUpgradeConfig"]}
        self.events = []
        self.clock = 0.0

    # ---- values ----
    def level_of(self, room):
        if room == 20:
            return self.station
        if room == 13:
            return sum(1 for m in self.machines if m["level"] > 0 and m["left"] == 0)
        for b in self.buildings:
            if b["id"] == room:
                return b["level"]
        return 0

    @staticmethod
    def stage(b, level):
        rows = b["stages"]
        for i, r in enumerate(rows):
            if r[0] > level:
                return rows[i]
        return rows[-1]

    def ticket(self, b, level=None):
        level = b["level"] if level is None else level
        if level == 0:
            return 0.0
        f = self.stage(b, level)[1]
        return round(f * (b["price"][1] + b["price"][2] * (level - 1)), 2)

    def level_cost(self, b):
        return round(self.stage(b, b["level"])[2] * b["price"][0] * b["level"], 2)

    @staticmethod
    def track_cost(info, growth_idx, level):
        return math.ceil(info[0] * info[growth_idx] ** (level - 1))

    def capacity(self, b):
        checkin = b["qInfo"][3] - b["qInfo"][4] * (b["queue"] - 1)
        seats = b["seatInfo"][1] + b["seatInfo"][2] * (b["seat"] - 1)
        interval = b["intInfo"][1] - b["intInfo"][2] * (b["interval"] - 1)
        return min(1.0 / checkin, seats / (interval + VEHICLE_TURNAROUND)), checkin

    def machine_fee(self, m):
        for r in m["bands"]:
            if r[0] >= m["level"]:
                return r[3]
        return m["bands"][-1][3]

    def machine_time(self, m):
        return round(m["up"][3] - m["up"][4] * (m["level"] - 1), 2)

    def goods_price(self, shop):
        total = 0.0
        for g, lv in shop["goods"]:
            if lv > 0:
                pr = fl(g["priceInfo"])
                total += pr[0] if lv < 2 else pr[min(lv, 3) - 1]
        return float(round(total))

    def cashier_time(self, shop):
        return round(shop["pay"][2] - shop["pay"][3] * (shop["cashier"] - 1), 2)

    def park(self, name):
        rows, lv = self.parking[name]
        return rows[lv - 1][0]

    def income(self):
        """Online coins per second."""
        arrivals = self.park("subway") / 60.0 + min(1.0 / self.park("taxi"), self.park("parking") / TAXI_BAY_CYCLE)
        built = [m for m in self.machines if m["level"] > 0 and m["left"] == 0]
        flow = min(arrivals, sum(1.0 / self.machine_time(m) for m in built))
        fee = sum(self.machine_fee(m) for m in built) / len(built)
        total = flow * fee
        market = self.shops[0]
        if market["built"]:
            total += min(flow * 0.5, 1.0 / self.cashier_time(market)) * self.goods_price(market)
        open_b = [b for b in self.buildings if b["level"] > 0]
        caps = {b["id"]: self.capacity(b)[0] for b in open_b}
        left, todo = flow, list(open_b)
        while todo and left > 1e-9:
            share = left / len(todo)
            full = [b for b in todo if caps[b["id"]] <= share]
            if not full:
                for b in todo:
                    total += share * 2 * self.ticket(b)
                break
            for b in full:
                total += caps[b["id"]] * 2 * self.ticket(b)
                left -= caps[b["id"]]
                todo.remove(b)
        for s in self.shops[1:]:
            if s["built"]:
                total += self.goods_price(s) / 60.0
        return total

    def offline_rate(self):
        built = [m for m in self.machines if m["level"] > 0 and m["left"] == 0]
        sec = sum(self.machine_fee(m) / self.machine_time(m) for m in built)
        trans = sum(self.ticket(b) / self.capacity(b)[1] for b in self.buildings if b["level"] > 0)
        market = self.shops[0]
        sup = self.goods_price(market) / self.cashier_time(market) if market["built"] else 0.0
        shops = sum(self.goods_price(s) / 60.0 for s in self.shops[1:] if s["built"])
        return (sec + trans + sup) * INCOME_RATE + shops

    # ---- purchases: (label, cost, research cost, apply) ----
    def cond_ok(self, c):
        if not c or c[0] != 1:
            return True
        return self.level_of(int(c[1])) >= c[3] if int(c[2]) == -1 else True

    def row_cond(self, rows, target):
        for r in rows:
            if int(r[0]) == target:
                return self.cond_ok(r[1:])
        return True

    def candidates(self):
        out = []
        for k, b in enumerate(self.buildings):
            if b["level"] == 0:
                if b["left"] == 0 and self.cond_ok(b["cond"]):
                    def build(b=b):
                        b["left"] = int(b["unlock"][2])
                    out.append(("build %d" % b["id"], b["unlock"][1], None, build, b))
                continue
            if b["level"] < int(b["stages"][-1][0]) and self.row_cond(b["upcond"], b["level"] + 1):
                def up(b=b):
                    b["level"] += 1
                out.append(("level %d" % b["id"], self.level_cost(b), None, up, None))
            for name, info, gi, mi, cond in (("seat", b["seatInfo"], 4, 3, b["seatCond"]),
                                             ("interval", b["intInfo"], 4, 3, b["intCond"]),
                                             ("queue", b["qInfo"], 6, 5, b["qCond"])):
                lv = b[name]
                if lv < int(info[mi]) and self.row_cond(cond, lv + 1):
                    def tr(b=b, name=name):
                        b[name] += 1
                    out.append(("%s %d" % (name, b["id"]), self.track_cost(info, gi, lv), None, tr, None))
        for m in self.machines:
            if m["level"] == 0:
                if self.cond_ok(m["cond"]):
                    def buy(m=m):
                        m["level"], m["left"] = 1, int(m["unlock"][1])
                    out.append(("machine %d" % m["id"], m["unlock"][0], None, buy, m))
            elif m["left"] == 0 and m["level"] < int(m["up"][5]) and self.row_cond(m["upcond"], m["level"] + 1):
                cost = round(m["up"][2] ** m["id"] * (m["up"][0] * m["up"][1] * m["level"]) * 100)

                def mu(m=m):
                    m["level"] += 1
                out.append(("seclevel %d" % m["id"], cost, None, mu, None))
        for name, (rows, lv) in self.parking.items():
            if lv < len(rows):
                def pk(name=name):
                    self.parking[name][1] += 1
                out.append(("parking %s" % name, rows[lv][1], None, pk, None))
        for s in self.shops:
            if not s["built"]:
                def sb(s=s):
                    s["built"], s["goods"][0][1] = True, 1
                prereq = {15: 6, 16: 8, 18: 3, 19: 9}.get(s["id"])
                if prereq is None or self.level_of(prereq) > 0:
                    out.append(("shop %d" % s["id"], s["build"][1], None, sb, None))
                continue
            for gi, (g, lv) in enumerate(s["goods"]):
                steps = [[int(x) for x in r.split(",")] for r in g["upgradeInfo"].split("|")]
                if lv < 3:
                    def gu(s=s, gi=gi):
                        s["goods"][gi][1] += 1
                    out.append(("goods %d" % g["id"], steps[lv][1], None, gu, None))
            if s["id"] == 14 and s["cashier"] < 10:
                def cu(s=s):
                    s["cashier"] += 1
                out.append(("cashier", round(s["pay"][0] * s["pay"][1] ** (s["cashier"] - 1)), None, cu, None))
        nxt = self.station_rows.get(self.station + 1)
        if nxt is not None:
            ok = True
            for c in frows(nxt["conditionInfo"]):
                if c[0] == 2:
                    ok &= all(self.machines[i]["level"] >= need for i, need in enumerate(c[1:]) if need > 0)
                elif c[0] == 3:
                    ok &= self.level_of(int(c[1])) >= c[2]
            if ok:
                costs = frows(nxt["costInfo"])
                coins = sum(c[1] for c in costs if c[0] == 1)
                research = {int(c[0]): c[1] for c in costs if c[0] in (3, 4, 5)}

                def st():
                    self.station += 1
                out.append(("station %d" % (self.station + 1), coins, research, st, None))
        return out

    def snapshot(self):
        return ([(b["level"], b["left"], b["seat"], b["queue"], b["interval"]) for b in self.buildings],
                [(m["level"], m["left"]) for m in self.machines],
                {k: v[1] for k, v in self.parking.items()},
                [(s["built"], [g[1] for g in s["goods"]], s["cashier"]) for s in self.shops], self.station)

    def restore(self, snap):
        bs, ms, pk, ss, self.station = snap
        for b, v in zip(self.buildings, bs):
            b["level"], b["left"], b["seat"], b["queue"], b["interval"] = v
        for m, v in zip(self.machines, ms):
            m["level"], m["left"] = v
        for k, v in pk.items():
            self.parking[k][1] = v
        for s, (built, goods, cashier) in zip(self.shops, ss):
            s["built"], s["cashier"] = built, cashier
            for g, lv in zip(s["goods"], goods):
                g[1] = lv

    def gain(self, apply, pending):
        """Income gained by a purchase (a pending build counts as finished)."""
        before = self.income()
        saved = self.snapshot()
        apply()
        if pending is not None:
            if "bands" not in pending:
                # A new building is judged by what it earns after its first cheap levels.
                pending["left"], pending["level"] = 0, UNLOCK_EVAL_LEVEL
            else:
                pending["left"] = 0
        after = self.income()
        self.restore(saved)
        return after - before

    def step_builds(self, dt):
        for b in self.buildings:
            if b["left"] > 0:
                b["left"] = max(0, b["left"] - dt)
                if b["left"] == 0:
                    b["level"] = 1
                    self.events.append((self.clock, "built %s" % b["row"]["name"], b["id"]))
        for m in self.machines:
            if m["left"] > 0:
                m["left"] = max(0, m["left"] - dt)

    def decide(self):
        while True:
            best = None
            for label, cost, research, apply, pending in self.candidates():
                if research is not None:
                    # Station levels open further levels: buy them as soon as they are affordable.
                    if cost <= self.coins and all(self.research[c] >= n for c, n in research.items()):
                        best = (float("inf"), label, cost, research, apply)
                        break
                    continue
                g = self.gain(apply, pending)
                if g <= 0:
                    g = PROGRESS_VALUE * self.income()
                score = g / max(cost, 1e-6)
                if best is None or score > best[0]:
                    best = (score, label, cost, research, apply)
            if best is None or best[2] > self.coins:
                return
            _, label, cost, research, apply = best
            self.coins -= cost
            for c, n in (research or {}).items():
                self.research[c] -= n
            apply()
            if VERBOSE:
                print("    %7.1f min  %-18s %12.0f  income %.1f/s" % (self.clock / 60.0, label, cost, self.income()))
            if label.startswith("station"):
                self.events.append((self.clock, label, None))


def report(tables, wallet):
    s = Station(tables, wallet)
    # The tutorial finishes its builds at once.
    play = 0
    seen = set()
    for day in range(DAYS):
        for session in range(SESSIONS_PER_DAY):
            if day or session:
                # Offline earnings of a capped absence, and build timers shortened by the same time.
                s.coins += math.floor(s.offline_rate() * OFFLINE_CAP * OFFLINE_INCOME_RATE)
                for c in s.research:
                    s.research[c] += RESEARCH_PER_SESSION
                for b in s.buildings:
                    if b["left"] > 1:
                        b["left"] = max(1, b["left"] - OFFLINE_CAP)
                for m in s.machines:
                    if m["left"] > 1:
                        m["left"] = max(1, m["left"] - OFFLINE_CAP)
            for t in range(0, SESSION_SECONDS, DECISION_STEP):
                s.clock = play
                s.decide()
                if play < 300:
                    for b in s.buildings[:1]:
                        if b["left"] > 0:
                            b["left"] = DECISION_STEP
                    for m in s.machines[:2]:
                        if m["left"] > 0:
                            m["left"] = 0
                s.coins += s.income() * DECISION_STEP
                s.step_builds(DECISION_STEP)
                play += DECISION_STEP
        for when, what, _ in s.events:
            if what not in seen:
                seen.add(what)
                d = int(when // (SESSION_SECONDS * SESSIONS_PER_DAY))
                print("  day %2d  play %6.1f min  %s" % (d + 1, when / 60.0, what))
        print("end of day %2d: station %2d, income %.1f/s, offline %.1f/s, coins %.0f" % (
            day + 1, s.station, s.income(), s.offline_rate(), s.coins))
