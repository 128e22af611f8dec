#!/usr/bin/env python3
"""Writes the game's balancing content: every configuration table under Configs/, the starting wallet
Configs/initSave/initFrequentConfig.json and the localized text table Configs/TextConfig.json.

Everything is derived from the named parameters below, so a designer can retune the curves and run the
tool again; the output depends on nothing but this file (no clock, no randomness, stable key order).

    python3 tools/content/generate.py [--out DIR] [--report]

--out DIR   write below DIR instead of the repository's assets/ folder
--report    also print a rough pacing estimate (a greedy player in three ten-minute sessions a day)
"""
import argparse
import json
import math
import os
import sys

sys.dont_write_bytecode = True

# ------------------------------------------------------------------------------------------------
# Tuning parameters
# ------------------------------------------------------------------------------------------------

# Currency ids.
COIN, DIAMOND, LAND, SEA, AIR, VIDEO_TICKET = 1, 2, 3, 4, 5, 10

# Starting wallet: covers the five first-session tutorial purchases (bus, security machine, bus level,
# parking level, supermarket) and leaves enough to open the long-distance bus in the first session, some
# diamonds and a first station upgrade's research.
START_WALLET = {COIN: 700, DIAMOND: 50, LAND: 10, SEA: 0, AIR: 0, VIDEO_TICKET: 1}

# Transport buildings, in creation order (room id, key stem, research category of the building).
BUILDINGS = [
    # room id, name key, research category
    (2, "短途巴士站", LAND),
    (3, "长途巴士站", LAND),
    (4, "火车站", LAND),
    (5, "高铁站", LAND),
    (6, "码头", SEA),
    (7, "邮轮港", SEA),
    (8, "直升机场", AIR),
    (9, "热气球基地", AIR),
    (10, "支线机场", AIR),
    (11, "国际机场", AIR),
    (12, "火箭发射场", AIR),
]

# Ticket price at level 1 of building k (0-based): TICKET_BASE * TICKET_GROWTH^k, rounded to 2 decimals.
TICKET_BASE = 3.0
TICKET_GROWTH = 2.1
# Price gained per building level, as a fraction of the level-1 price.
TICKET_STEP_FRACTION = 0.05
# Cost base of building levels (cost of level L -> L+1 = stage cost factor * base * L), as a multiple of
# the level-1 ticket price.
LEVEL_COST_BASE_MULT = 10.0
# Building levels come in stages of STAGE_LENGTH levels; stage s (1-based) multiplies the price by
# STAGE_PRICE_GROWTH^(s-1) and the level cost by STAGE_COST_GROWTH^(s-1), so costs grow geometrically
# stage by stage and a little faster than income.
STAGE_LENGTH = 5
BUILDING_MAX_LEVEL = 50
STAGE_PRICE_GROWTH = 1.2
STAGE_COST_GROWTH = 1.8
# Diamonds paid for reaching each stage boundary level (5, 10, ...).
STAGE_REWARD_DIAMONDS = 5
# Levels past the first two stages need the station level: reaching level STAGE_LENGTH*m + 1 (m >= 2)
# needs station level m - STATION_GATE_OFFSET (when that is at least 2).
STATION_GATE_OFFSET = 0

# Unlock price of building k >= 1 in coins: UNLOCK_BASE * UNLOCK_GROWTH^(k-1) * (1 + UNLOCK_ACCEL)^((k-1)^2/2),
# times FINAL_UNLOCK_LEAP for the last building (the end goal), kept below the 32-bit range. The first
# building costs FIRST_UNLOCK_COST.
FIRST_UNLOCK_COST = 50
UNLOCK_BASE = 200.0
UNLOCK_GROWTH = 3.1
UNLOCK_ACCEL = 0.0
FINAL_UNLOCK_LEAP = 9.0
# Building k needs building k-1 at this level before it can be built.
UNLOCK_PREV_LEVEL = 5
# Build time of building k in seconds: BUILD_TIME_BASE * BUILD_TIME_GROWTH^k, at most BUILD_TIME_MAX.
BUILD_TIME_BASE = 10
BUILD_TIME_GROWTH = 1.9
BUILD_TIME_MAX = 5400

# Vehicles per building: seats at level 1, seats per level, departure interval at level 1 (s).
VEHICLES = {
    2: (6, 1, 20), 3: (10, 1, 40), 4: (20, 2, 50), 5: (30, 2, 50), 6: (40, 3, 60), 7: (60, 4, 70),
    8: (4, 1, 40), 9: (6, 1, 45), 10: (30, 2, 60), 11: (60, 4, 70), 12: (10, 1, 90),
}
SEAT_MAX_LEVEL = 20
INTERVAL_MAX_LEVEL = 15
# The interval falls by this fraction of its level-1 value per level.
INTERVAL_STEP_FRACTION = 0.03
QUEUE_MAX_LEVEL = 15
QUEUE_LENGTH_1, QUEUE_LENGTH_STEP = 4, 1
CHECKIN_TIME_1, CHECKIN_TIME_STEP = 3.0, 0.1
# A counter never sells tickets much faster than its vehicle carries passengers away: the level-1
# check-in time is at least the vehicle's seconds per seat (interval / seats) times this factor, and
# each queue level takes the same share of it off as CHECKIN_TIME_STEP does of CHECKIN_TIME_1. The
# station's income rate (and so the offline reward) counts every counter as fully busy, so a counter
# far faster than its vehicle inflates it.
CHECKIN_VEHICLE_FACTOR = 1.0
# Track cost base as a multiple of the building's level cost base, and growth per track level.
TRACK_COST_MULT = {"seat": 1.5, "interval": 2.0, "queue": 1.2}
TRACK_COST_GROWTH = {"seat": 1.32, "interval": 1.38, "queue": 1.30}
# A track level n needs the building at level TRACK_GATE_PER_LEVEL * (n - 1).
TRACK_GATE_PER_LEVEL = 2
# Diamonds every TRACK_REWARD_EVERY track levels.
TRACK_REWARD_EVERY = 5
TRACK_REWARD_DIAMONDS = 2
# Break-down chance (percent) from level 1, rising by BREAK_RATE_STEP every BREAK_RATE_EVERY levels.
BREAK_RATE_START = 2.0
BREAK_RATE_STEP = 0.5
BREAK_RATE_EVERY = 10
# Repair reward: coins (ticket price multiple) for draws up to the threshold, else diamonds.
REPAIR_REWARD = (80, 10, 2)
# Platforms open at these building levels.
PLATFORM_LEVELS = (1, 10, 25)

# Security machines (ids 0..SECURITY_MACHINES-1). Machine 0 is always built.
SECURITY_MACHINES = 6
SECURITY_MAX_LEVEL = 40
SECURITY_BAND = 10              # levels per grade band
SECURITY_FEE_1 = 1.0            # coins per passenger in the first band
SECURITY_FEE_GROWTH = 2.5       # fee factor per band
SECURITY_COST_A, SECURITY_COST_B = 0.2, 1.0   # level cost = A * B * level * 100 * growth^id
SECURITY_COST_GROWTH = 1.9
SECURITY_CHECK_TIME_1 = 4.0
SECURITY_CHECK_STEP = 0.06
SECURITY_UNLOCK_COST_1 = 120    # machine 1; machine m costs this * SECURITY_UNLOCK_GROWTH^(m-1)
SECURITY_UNLOCK_GROWTH = 7.0
SECURITY_BUILD_TIME_1 = 20
SECURITY_BUILD_TIME_GROWTH = 2.5
SECURITY_UNLOCK_DIAMONDS = 5
SECURITY_BAND_DIAMONDS = 5

# Parking tracks: value at level 1, value at the top, levels, cost of level 2, cost growth.
TAXI_SECONDS = (20.0, 5.0, 16)
PARKING_BAYS = (1, 6, 6)
SUBWAY_PER_MINUTE = (8.0, 60.0, 27)
PARKING_COST_2 = {"taxi": 30, "parking": 120, "subway": 40}
PARKING_COST_GROWTH = {"taxi": 2.0, "parking": 6.0, "subway": 1.9}
PARKING_REWARD_EVERY = 4
PARKING_REWARD_DIAMONDS = 3

# Supermarket (14) and the five shops. Shops unlock after a transport building (their tap needs it built).
SHOPS = [
    # room, name key, prerequisite building index (None = none), goods count
    (14, "超市", None, 6),
    (15, "咖啡店", 4, 5),
    (16, "汉堡店", 6, 5),
    (17, "糖果店", None, 5),
    (18, "牛奶店", 1, 5),
    (19, "冰淇淋店", 7, 5),
]
SUPERMARKET_BUILD_COST = 150
SUPERMARKET_BUILD_TIME = 30
SUPERMARKET_GOODS_PRICE_1 = 3.0       # first goods line; each next line GOODS_LINE_GROWTH dearer
GOODS_LINE_GROWTH = 1.7              # price of each further line
GOODS_LINE_COST_GROWTH = 5.0         # unlock price of each further line
GOODS_LEVEL_PRICE = (1.0, 1.6, 2.5)   # price factors of goods levels 1..3
GOODS_UNLOCK_COST_MULT = 150.0        # unlock price of the first line = its price * this
GOODS_LEVEL_COST_MULT = (1.0, 2.5, 6.0)  # unlock, level 2, level 3 cost factors
CASHIER_COST_BASE, CASHIER_COST_GROWTH = 200.0, 1.9
CASHIER_TIME_1, CASHIER_TIME_STEP = 3.0, 0.2
# A small shop's income per minute at its first line, as a multiple of its prerequisite's level-1 ticket.
SHOP_PRICE_MULT = 3.0
SHOP_BUILD_COST_MULT = 0.6            # build price, as a fraction of the prerequisite's unlock price
CANDY_BUILD_COST = 800
CANDY_PRICE_1 = 4.0
SHOP_BUILD_TIME = 120
SHOP_BUILD_DIAMONDS = 5

# Station levels 2..STATION_MAX_LEVEL. Level n needs building n-2 (0-based) at STATION_NEEDS_BUILDING_LEVEL
# and the security machines built so far at some level; it costs coins (a fraction of that building's
# unlock price) and research of the building's category.
STATION_MAX_LEVEL = 12
STATION_NEEDS_BUILDING_LEVEL = 5
STATION_COIN_FRACTION = 0.4
STATION_RESEARCH_BASE = 8
STATION_RESEARCH_STEP = 4
STATION_REWARD_DIAMONDS = (20, 10)   # base, per level

# Managers: three per building; slot 1 raises ticket prices, slot 2 shortens travel, slot 3 lowers costs.
MANAGER_MAX_LEVEL = 5
MANAGER_EFFECTS = {1: (10, 10), 2: (-8, -4), 3: (-5, -4)}   # effect type: (level 1 %, per level %)
MANAGER_WORK_TIME = (300, 60)      # seconds at level 1, per level
MANAGER_REST_TIME = (900, -120)
MANAGER_UPGRADE_COST_FRACTION = 0.2   # coins of the level-up, as a fraction of the building unlock price
MANAGER_UPGRADE_COST_GROWTH = 2.5
MANAGER_SPEEDUP_RESEARCH = (5, 5)  # research to skip a rest: level 1, per level
MANAGER_TABS = {LAND: 1, SEA: 2, AIR: 3}

# Output layout.
TABLES = [
    "GoodsConfig", "GuideConfig", "LoginConfig", "ManagerConfig", "ParkingConfigData", "SecurityConfig",
    "StoreConfig", "SupermarketConfig", "TaskConfig", "TaskGroupConfig", "TextConfig",
    "TransportBuildingConfig", "TransportUpgradeConfig",
]

INT32_MAX = 2 ** 31 - 1

# ------------------------------------------------------------------------------------------------
# Number text helpers
# ------------------------------------------------------------------------------------------------


def num(v):
    """Shortest decimal text of a number: integral values without a point, others with up to 4 decimals."""
    if isinstance(v, int):
        return str(v)
    r = round(float(v), 4)
    if r == int(r):
        return str(int(r))
    return ("%.4f" % r).rstrip("0").rstrip(".")


def ilist(values):
    for v in values:
        if not isinstance(v, int):
            raise ValueError("int list holds a non-integer: %r" % (values,))
    return ",".join(str(v) for v in values)


def flist(values):
    return ",".join(num(v) for v in values)


def irows(rows):
    return "|".join(ilist(r) for r in rows)


def frows(rows):
    return "|".join(flist(r) for r in rows)


def r2(v):
    return round(v, 2)


def nice(v):
    """Rounds a cost to two significant figures so that prices read well."""
    if v < 100:
        return int(math.ceil(v))
    digits = int(math.floor(math.log10(v))) - 1
    step = 10 ** digits
    return int(round(v / step) * step)


def cap32(v):
    return min(int(v), INT32_MAX // 2)


# ------------------------------------------------------------------------------------------------
# Transport buildings
# ------------------------------------------------------------------------------------------------


def ticket_price_1(k):
    return r2(TICKET_BASE * TICKET_GROWTH ** k)


def level_cost_base(k):
    return r2(ticket_price_1(k) * LEVEL_COST_BASE_MULT)


def unlock_cost(k):
    if k == 0:
        return FIRST_UNLOCK_COST
    raw = UNLOCK_BASE * UNLOCK_GROWTH ** (k - 1) * (1 + UNLOCK_ACCEL) ** ((k - 1) ** 2 / 2.0)
    if k == len(BUILDINGS) - 1:
        raw *= FINAL_UNLOCK_LEAP
    return cap32(nice(raw))


def build_time(k):
    return int(min(BUILD_TIME_MAX, round(BUILD_TIME_BASE * BUILD_TIME_GROWTH ** k)))


def stage_rows():
    rows = []
    stages = BUILDING_MAX_LEVEL // STAGE_LENGTH
    for s in range(1, stages + 1):
        rows.append([s * STAGE_LENGTH, r2(STAGE_PRICE_GROWTH ** (s - 1)), r2(STAGE_COST_GROWTH ** (s - 1))])
    return rows


def transport_buildings():
    rows = []
    for k, (bid, key, _cat) in enumerate(BUILDINGS):
        seats1, seat_step, interval1 = VEHICLES[bid]
        base = level_cost_base(k)
        if k == 0:
            unlock_cond = [0, 0, 0, 0]
        else:
            unlock_cond = [1, BUILDINGS[k - 1][0], -1, UNLOCK_PREV_LEVEL]
        upgrade_cond = []
        for m in range(2, BUILDING_MAX_LEVEL // STAGE_LENGTH):
            need = m - STATION_GATE_OFFSET
            if need >= 2:
                upgrade_cond.append([STAGE_LENGTH * m + 1, 1, 20, -1, min(need, STATION_MAX_LEVEL)])
        upgrade_rewards = [[lv, DIAMOND, STAGE_REWARD_DIAMONDS] for lv in range(STAGE_LENGTH, BUILDING_MAX_LEVEL + 1, STAGE_LENGTH)]

        def track_rows(max_level):
            cond = [[n, 1, bid, -1, TRACK_GATE_PER_LEVEL * (n - 1)] for n in range(2, max_level + 1)]
            rew = [[n, DIAMOND, TRACK_REWARD_DIAMONDS] for n in range(TRACK_REWARD_EVERY, max_level + 1, TRACK_REWARD_EVERY)]
            return irows(cond), frows(rew)

        seat_cond, seat_rew = track_rows(SEAT_MAX_LEVEL)
        int_cond, int_rew = track_rows(INTERVAL_MAX_LEVEL)
        q_cond, q_rew = track_rows(QUEUE_MAX_LEVEL)
        interval_step = r2(interval1 * INTERVAL_STEP_FRACTION)
        checkin1 = max(CHECKIN_TIME_1, r2(CHECKIN_VEHICLE_FACTOR * interval1 / seats1))
        checkin_step = r2(checkin1 * CHECKIN_TIME_STEP / CHECKIN_TIME_1)
        break_rows = []
        lv, rate = 1, BREAK_RATE_START
        while lv <= BUILDING_MAX_LEVEL:
            break_rows.append([lv, rate])
            lv += BREAK_RATE_EVERY
            rate += BREAK_RATE_STEP
        rows.append({
            "id": bid,
            "name": key,
            "des": key + "描述",
            "unlockCostInfo": ilist([COIN, unlock_cost(k), build_time(k)]),
            "unlockConditions": ilist(unlock_cond),
            "ticketPriceInfo": flist([base, ticket_price_1(k), r2(ticket_price_1(k) * TICKET_STEP_FRACTION)]),
            "levelStateInfo": frows(stage_rows()),
            "upgradeConditions": irows(upgrade_cond),
            "upgradeRewards": frows(upgrade_rewards),
            "seatInfo": flist([r2(base * TRACK_COST_MULT["seat"]), seats1, seat_step, SEAT_MAX_LEVEL, TRACK_COST_GROWTH["seat"]]),
            "seatUpgradeConditions": seat_cond,
            "seatUpgradeRewards": seat_rew,
            "intervalInfo": flist([r2(base * TRACK_COST_MULT["interval"]), interval1, interval_step, INTERVAL_MAX_LEVEL,
                                   TRACK_COST_GROWTH["interval"]]),
            "intervalUpgradeConditions": int_cond,
            "intervalUpgradeRewards": int_rew,
            "buyQueueInfo": flist([r2(base * TRACK_COST_MULT["queue"]), QUEUE_LENGTH_1, QUEUE_LENGTH_STEP, checkin1,
                                   checkin_step, QUEUE_MAX_LEVEL, TRACK_COST_GROWTH["queue"]]),
            "buyQueueUpgradeConditions": q_cond,
            "buyQueueUpgradeRewards": q_rew,
            "buyPlatform": ilist(list(PLATFORM_LEVELS)),
            "breakRate": frows(break_rows),
            "repairReward": ilist(list(REPAIR_REWARD)),
        })
    return rows


# ------------------------------------------------------------------------------------------------
# Parking, security, shops
# ------------------------------------------------------------------------------------------------


def parking():
    def track(values, cost2, growth, integral=False):
        first, last, levels = values
        rows = []
        for n in range(1, levels + 1):
            t = (n - 1) / float(levels - 1)
            value = first + (last - first) * t
            value = int(round(value)) if integral else r2(value)
            cost = 0 if n == 1 else nice(cost2 * growth ** (n - 2))
            reward = [DIAMOND, PARKING_REWARD_DIAMONDS] if n > 1 and n % PARKING_REWARD_EVERY == 0 else [0, 0]
            rows.append([value, cost] + reward)
        return frows(rows)

    return [{
        "id": 1,
        "name": "停车场",
        "des": "停车场描述",
        "taxiValue": track(TAXI_SECONDS, PARKING_COST_2["taxi"], PARKING_COST_GROWTH["taxi"]),
        "parkingValue": track(PARKING_BAYS, PARKING_COST_2["parking"], PARKING_COST_GROWTH["parking"], integral=True),
        "subwayValue": track(SUBWAY_PER_MINUTE, PARKING_COST_2["subway"], PARKING_COST_GROWTH["subway"]),
        "offlineTime": 7200.0,
    }]


def security():
    rows = []
    bands = SECURITY_MAX_LEVEL // SECURITY_BAND
    for m in range(SECURITY_MACHINES):
        if m == 0:
            unlock = [0, 0]
            cond = [1, 2, -1, 0]
            reward = [0, 0]
        else:
            unlock = [nice(SECURITY_UNLOCK_COST_1 * SECURITY_UNLOCK_GROWTH ** (m - 1)),
                      int(SECURITY_BUILD_TIME_1 * SECURITY_BUILD_TIME_GROWTH ** (m - 1))]
            # Each further machine waits for one more transport building.
            cond = [1, BUILDINGS[m - 1][0], -1, 1]
            reward = [DIAMOND, SECURITY_UNLOCK_DIAMONDS]
        up_cond = [[b * SECURITY_BAND + 1, 1, 20, -1, b + 1] for b in range(1, bands)]
        up_rew = []
        for b in range(1, bands + 1):
            fee = r2(SECURITY_FEE_1 * SECURITY_FEE_GROWTH ** (b - 1))
            up_rew.append([b * SECURITY_BAND, DIAMOND, SECURITY_BAND_DIAMONDS, fee])
        rows.append({
            "id": m,
            "name": "No.%d" % (m + 1),
            "unlockCostInfo": flist(unlock),
            "unlockCondition": ilist(cond),
            "unlockReward": ilist(reward),
            "upgradeCostInfo": flist([SECURITY_COST_A, SECURITY_COST_B, SECURITY_COST_GROWTH, SECURITY_CHECK_TIME_1,
                                      SECURITY_CHECK_STEP, SECURITY_MAX_LEVEL]),
            "upgradeConditions": irows(up_cond),
            "upgradeRewards": frows(up_rew),
        })
    return rows


GOODS_NAMES = {
    14: [("零食", "Snacks", "零食"), ("饮料", "Drinks", "飲料"), ("报纸", "Newspapers", "報紙"),
         ("纪念品", "Souvenirs", "紀念品"), ("雨伞", "Umbrellas", "雨傘"), ("充电宝", "Power Banks", "行動電源")],
    15: [("美式咖啡", "Americano", "美式咖啡"), ("拿铁", "Latte", "拿鐵"), ("卡布奇诺", "Cappuccino", "卡布奇諾"),
         ("摩卡", "Mocha", "摩卡"), ("冷萃咖啡", "Cold Brew", "冷萃咖啡")],
    16: [("汉堡", "Burger", "漢堡"), ("薯条", "Fries", "薯條"), ("鸡块", "Nuggets", "雞塊"),
         ("热狗", "Hot Dog", "熱狗"), ("套餐", "Combo Meal", "套餐")],
    17: [("棒棒糖", "Lollipop", "棒棒糖"), ("软糖", "Gummies", "軟糖"), ("巧克力", "Chocolate", "巧克力"),
         ("棉花糖", "Marshmallow", "棉花糖"), ("糖果礼盒", "Candy Box", "糖果禮盒")],
    18: [("鲜牛奶", "Fresh Milk", "鮮牛奶"), ("酸奶", "Yogurt", "優格"), ("奶昔", "Milkshake", "奶昔"),
         ("奶茶", "Milk Tea", "奶茶"), ("奶酪", "Cheese", "起司")],
    19: [("甜筒", "Cone", "甜筒"), ("圣代", "Sundae", "聖代"), ("雪糕", "Ice Bar", "雪糕"),
         ("冰沙", "Smoothie", "冰沙"), ("冰淇淋蛋糕", "Ice Cream Cake", "冰淇淋蛋糕")],
}


def goods_id(room, i):
    return room * 100 + i + 1


def shop_first_price(room, prereq):
    if room == 14:
        return SUPERMARKET_GOODS_PRICE_1
    if prereq is None:
        return CANDY_PRICE_1
    return r2(ticket_price_1(prereq) * SHOP_PRICE_MULT)


def goods_and_shops():
    goods, shops = [], []
    for room, key, prereq, count in SHOPS:
        first = shop_first_price(room, prereq)
        ids = []
        for i in range(count):
            gid = goods_id(room, i)
            ids.append(gid)
            p1 = first * GOODS_LINE_GROWTH ** i
            prices = [r2(p1 * f) for f in GOODS_LEVEL_PRICE]
            steps = []
            for lv in range(3):
                cost = nice(first * GOODS_UNLOCK_COST_MULT * GOODS_LINE_COST_GROWTH ** i * GOODS_LEVEL_COST_MULT[lv])
                if room == 14 and i == 0 and lv == 0:
                    cost = 0  # the build unlocks the first line
                reward = [DIAMOND, 3] if lv == 2 else [0, 0]
                steps.append([lv, cap32(cost)] + reward)
            goods.append({
                "id": gid,
                "name": GOODS_NAMES[room][i][0],
                "upgradeInfo": irows(steps),
                "priceInfo": flist(prices),
                "des": "商品描述",
            })
        if room == 14:
            build = [COIN, SUPERMARKET_BUILD_COST, SUPERMARKET_BUILD_TIME, DIAMOND, SHOP_BUILD_DIAMONDS]
            payment = [CASHIER_COST_BASE, CASHIER_COST_GROWTH, CASHIER_TIME_1, CASHIER_TIME_STEP, count]
        else:
            cost = CANDY_BUILD_COST if prereq is None else cap32(nice(unlock_cost(prereq) * SHOP_BUILD_COST_MULT))
            build = [COIN, cost, SHOP_BUILD_TIME, DIAMOND, SHOP_BUILD_DIAMONDS]
            payment = [0, 1, 1, 0, (count + 1) // 2]
        shops.append({
            "id": room,
            "name": key,
            "buildInfo": ilist(build),
            "goodsIds": ilist(ids),
            "paymentInfo": flist(payment),
        })
    return goods, shops


# ------------------------------------------------------------------------------------------------
# Station levels and managers
# ------------------------------------------------------------------------------------------------


def station_levels():
    rows = []
    for n in range(2, STATION_MAX_LEVEL + 1):
        k = min(n - 2, len(BUILDINGS) - 1)
        bid, _key, cat = BUILDINGS[k]
        coins = cap32(nice(max(200, unlock_cost(k) * STATION_COIN_FRACTION if k > 0 else 200)))
        research = STATION_RESEARCH_BASE + STATION_RESEARCH_STEP * (n - 2)
        cost = [[COIN, coins], [cat, research]]
        # Built machines so far (one per building built after the first), each at the band of the level.
        machines = min(SECURITY_MACHINES, k + 1)
        sec_level = min(SECURITY_MAX_LEVEL, 5 * (n - 1))
        sec_row = [2] + [sec_level if i < machines else 0 for i in range(SECURITY_MACHINES)]
        cond = [sec_row, [3, bid, STATION_NEEDS_BUILDING_LEVEL]]
        reward = [DIAMOND, STATION_REWARD_DIAMONDS[0] + STATION_REWARD_DIAMONDS[1] * (n - 2)]
        rows.append({"level": n, "costInfo": irows(cost), "conditionInfo": irows(cond), "rewardInfo": ilist(reward)})
    return rows


MANAGER_NAMES = [
    ("Alice", "爱丽丝", "愛麗絲"), ("Ben", "本", "本"), ("Chloe", "克洛伊", "克洛伊"), ("Daniel", "丹尼尔", "丹尼爾"),
    ("Emma", "艾玛", "艾瑪"), ("Felix", "菲利克斯", "菲利克斯"), ("Grace", "格蕾丝", "格蕾絲"), ("Henry", "亨利", "亨利"),
    ("Ivy", "艾薇", "艾薇"), ("Jack", "杰克", "傑克"), ("Kate", "凯特", "凱特"), ("Leo", "里奥", "里奧"),
    ("Mia", "米娅", "米婭"), ("Noah", "诺亚", "諾亞"), ("Olivia", "奥莉维亚", "奧莉維亞"), ("Paul", "保罗", "保羅"),
    ("Quinn", "奎恩", "奎恩"), ("Rose", "罗丝", "羅絲"), ("Sam", "萨姆", "薩姆"), ("Tina", "蒂娜", "蒂娜"),
    ("Uma", "乌玛", "烏瑪"), ("Victor", "维克多", "維克多"), ("Wendy", "温蒂", "溫蒂"), ("Xavier", "泽维尔", "澤維爾"),
    ("Yara", "雅拉", "雅拉"), ("Zack", "扎克", "扎克"), ("Amy", "艾米", "艾米"), ("Bruce", "布鲁斯", "布魯斯"),
    ("Cindy", "辛迪", "辛迪"), ("David", "大卫", "大衛"), ("Ella", "埃拉", "埃拉"), ("Frank", "弗兰克", "法蘭克"),
    ("Gina", "吉娜", "吉娜"),
]


def managers():
    rows = []
    tab_rows = {}
    for k, (bid, _key, cat) in enumerate(BUILDINGS):
        tab = MANAGER_TABS[cat]
        tab_rows[tab] = tab_rows.get(tab, 0) + 1
        row_in_tab = tab_rows[tab]
        for slot in (1, 2, 3):
            mid = k * 3 + slot
            effect1, effect_step = MANAGER_EFFECTS[slot]
            base_cost = max(100, unlock_cost(k)) * MANAGER_UPGRADE_COST_FRACTION
            levels, speed = [], []
            for lv in range(1, MANAGER_MAX_LEVEL + 1):
                effect = effect1 + effect_step * (lv - 1)
                cost = cap32(nice(base_cost * MANAGER_UPGRADE_COST_GROWTH ** (lv - 1))) if lv < MANAGER_MAX_LEVEL else 0
                cur = COIN if lv < MANAGER_MAX_LEVEL else 0
                work = MANAGER_WORK_TIME[0] + MANAGER_WORK_TIME[1] * (lv - 1)
                rest = MANAGER_REST_TIME[0] + MANAGER_REST_TIME[1] * (lv - 1)
                levels.append([effect, cur, cost, work, rest])
                speed.append("%d,%d" % (cat, MANAGER_SPEEDUP_RESEARCH[0] + MANAGER_SPEEDUP_RESEARCH[1] * (lv - 1)))
            rows.append({
                "id": mid,
                "name": "经理%d" % mid,
                "position": ilist([tab, row_in_tab, slot]),
                "targetBuilding": bid,
                "effectType": slot,
                "effectLevel": irows(levels),
                "speedUpCost": "|".join(speed),
            })
    return rows


# ------------------------------------------------------------------------------------------------
# Tasks
# ------------------------------------------------------------------------------------------------

# Task kinds.
T_ITEM_LEVEL, T_PARKING, T_STATION, T_BUILD_SEC, T_REPAIR, T_PASSENGERS, T_UNLOCK_GOODS = 1, 2, 3, 4, 5, 6, 7
T_SHOP_INCOME, T_UNLOCK_SHOP, T_UPGRADE_GOODS, T_SUPERMARKET, T_UPGRADE_SEC, T_BUILD_TRANSPORT, T_ADS = 8, 9, 10, 11, 12, 13, 14

TASKS_PER_GROUP = 4
TASK_DIAMONDS = 3
GROUP_DIAMONDS = (10, 2)     # base, per group


def task_info(kind, target=0, item=0, n=1, reward=(DIAMOND, TASK_DIAMONDS)):
    cur, amount = reward
    if kind in (T_STATION, T_PASSENGERS, T_SHOP_INCOME):
        return [kind, target, n, cur, amount]
    if kind in (T_BUILD_SEC, T_UNLOCK_GOODS):
        return [kind, target, item, cur, amount]
    if kind in (T_REPAIR, T_SUPERMARKET, T_ADS):
        return [kind, n, cur, amount]
    if kind in (T_UNLOCK_SHOP, T_BUILD_TRANSPORT):
        return [kind, target, cur, amount]
    return [kind, target, item, n, cur, amount]


def task_plan():
    """Groups of tasks that follow the expected order of play."""
    groups = []
    coin = lambda k: (COIN, max(20, nice(unlock_cost(k) * 0.05))) if k > 0 else (COIN, 20)
    # Tutorial era.
    groups.append([task_info(T_BUILD_TRANSPORT, 2), task_info(T_BUILD_SEC, 13, 2),
                   task_info(T_ITEM_LEVEL, 2, 1, 3, coin(0)), task_info(T_PARKING, 1, 3, 2, coin(0))])
    groups.append([task_info(T_UNLOCK_SHOP, 14), task_info(T_PASSENGERS, 2, n=20, reward=coin(1)),
                   task_info(T_ITEM_LEVEL, 2, 2, 2, coin(1)), task_info(T_ITEM_LEVEL, 2, 1, 6, coin(1))])
    groups.append([task_info(T_UNLOCK_GOODS, 14, goods_id(14, 1)), task_info(T_SUPERMARKET, n=10, reward=coin(1)),
                   task_info(T_PARKING, 1, 1, 3, coin(1)), task_info(T_ITEM_LEVEL, 2, 1, 10, coin(1))])
    groups.append([task_info(T_BUILD_TRANSPORT, 3), task_info(T_UPGRADE_SEC, 13, 1, 5, coin(1)),
                   task_info(T_REPAIR, n=1), task_info(T_STATION, 20, n=2)])
    # One block of groups per further building.
    for k in range(1, len(BUILDINGS)):
        bid = BUILDINGS[k][0]
        nxt = BUILDINGS[k + 1][0] if k + 1 < len(BUILDINGS) else None
        g1 = [task_info(T_ITEM_LEVEL, bid, 1, 5, coin(k)), task_info(T_ITEM_LEVEL, bid, 4, 3, coin(k)),
              task_info(T_PASSENGERS, bid, n=30 + 10 * k, reward=coin(k)), task_info(T_PARKING, 1, 3, min(SUBWAY_PER_MINUTE[2], 4 + 2 * k), coin(k))]
        g2 = [task_info(T_ITEM_LEVEL, bid, 1, 10, coin(k)), task_info(T_ITEM_LEVEL, bid, 2, 4, coin(k)),
              task_info(T_STATION, 20, n=min(STATION_MAX_LEVEL, k + 2)), task_info(T_ADS, n=1 + k // 3)]
        extra = []
        if k + 1 < SECURITY_MACHINES:
            extra.append(task_info(T_BUILD_SEC, 13, k + 1))
        for room, _key, prereq, _count in SHOPS:
            if prereq == k:
                extra.append(task_info(T_UNLOCK_SHOP, room))
        if k == 1:
            extra.append(task_info(T_UNLOCK_SHOP, 17))
        if nxt is not None:
            extra.append(task_info(T_BUILD_TRANSPORT, nxt))
        else:
            extra.append(task_info(T_ITEM_LEVEL, bid, 1, 20, coin(k)))
        extra.append(task_info(T_UPGRADE_SEC, 13, 1, min(SECURITY_MAX_LEVEL, 5 + 3 * k), coin(k)))
        g3 = extra[:TASKS_PER_GROUP]
        groups.extend([g1, g2, g3])
    # Shop tasks once shops exist.
    groups.append([task_info(T_SHOP_INCOME, 17, n=5), task_info(T_UPGRADE_GOODS, 17, goods_id(17, 0), 3),
                   task_info(T_UPGRADE_GOODS, 14, goods_id(14, 0), 3), task_info(T_REPAIR, n=10)])
    tasks, task_groups = [], []
    next_id = 1
    for gi, group in enumerate(groups, start=1):
        ids = []
        for info in group:
            tasks.append({"id": next_id, "des": "任务类型%d" % info[0], "info": ilist(info)})
            ids.append(next_id)
            next_id += 1
        reward = [DIAMOND, GROUP_DIAMONDS[0] + GROUP_DIAMONDS[1] * (gi - 1)]
        task_groups.append({"id": gi, "taskArr": ilist(ids), "reward": ilist(reward)})
    return tasks, task_groups


# ------------------------------------------------------------------------------------------------
# Login, store, guide
# ------------------------------------------------------------------------------------------------

LOGIN_REWARDS = [
    [[DIAMOND, 20]],
    [[COIN, 500], [VIDEO_TICKET, 1]],
    [[DIAMOND, 30], [LAND, 10]],
    [[VIDEO_TICKET, 2], [SEA, 10]],
    [[DIAMOND, 40], [AIR, 10]],
    [[COIN, 2000], [VIDEO_TICKET, 2]],
    [[DIAMOND, 100], [LAND, 15], [SEA, 15], [AIR, 15]],
]


def login():
    return [{"id": d, "name": "登录奖励%d" % d, "rewards": irows(r)} for d, r in enumerate(LOGIN_REWARDS, start=1)]


# Store goods types.
G_DIAMOND, G_COIN, G_INCOME, G_TICKET, G_ADFREE, G_OFFLINE, G_LAND, G_SEA, G_AIR = 1, 2, 3, 4, 5, 6, 7, 8, 9
P_DIAMOND, P_FREE = 2, 3

STORE_ITEMS = [
    # id, key, type, goods rows, purchase limit, purchase type, price
    (1, "新手礼包", 1, [[G_DIAMOND, 100], [G_TICKET, 3], [G_INCOME, 60]], 1, P_DIAMOND, 30),
    (2, "月卡礼包", 2, [[G_DIAMOND, 30], [G_TICKET, 1]], 1, P_DIAMOND, 300),
    (3, "每日免费钻石", 3, [[G_DIAMOND, 10]], 1, P_FREE, 0),
    (4, "广告券小包", 6, [[G_TICKET, 3]], 0, P_DIAMOND, 30),
    (5, "广告券中包", 6, [[G_TICKET, 10]], 0, P_DIAMOND, 90),
    (6, "广告券大包", 6, [[G_TICKET, 30]], 0, P_DIAMOND, 250),
    (7, "免广告特权", 4, [[G_ADFREE, 30]], 1, P_DIAMOND, 600),
    (8, "离线经理", 5, [[G_OFFLINE, 30]], 1, P_DIAMOND, 400),
    (9, "每日陆运研究", 3, [[G_LAND, 5]], 1, P_FREE, 0),
    (10, "每日海运研究", 3, [[G_SEA, 5]], 1, P_FREE, 0),
    (11, "每日空运研究", 3, [[G_AIR, 5]], 1, P_FREE, 0),
    (12, "每日广告券", 3, [[G_TICKET, 1]], 2, P_DIAMOND, 10),
    (13, "陆运研究包", 7, [[G_LAND, 30], [G_TICKET, 1]], 0, P_DIAMOND, 60),
    (14, "海运研究包", 7, [[G_SEA, 30], [G_TICKET, 1]], 0, P_DIAMOND, 60),
    (15, "空运研究包", 7, [[G_AIR, 30], [G_TICKET, 1]], 0, P_DIAMOND, 60),
    (16, "研究大礼包", 7, [[G_LAND, 50], [G_SEA, 50], [G_AIR, 50]], 0, P_DIAMOND, 250),
    (17, "每日收益", 3, [[G_INCOME, 30]], 1, P_DIAMOND, 20),
    (18, "金币小袋", 8, [[G_INCOME, 30]], 0, P_DIAMOND, 20),
    (19, "金币中袋", 8, [[G_INCOME, 120]], 0, P_DIAMOND, 70),
    (20, "金币大袋", 8, [[G_INCOME, 480]], 0, P_DIAMOND, 250),
]


def store():
    rows = []
    for sid, key, typ, goods, limit, ptype, price in STORE_ITEMS:
        rows.append({
            "id": sid, "name": key, "des": key + "描述", "type": typ, "goods": irows(goods),
            "purchaseLimit": limit, "purchaseType": ptype, "price": float(price),
        })
    return rows


# Guide steps refer to the layouts by form and widget path ("<form>" + "/<path below the form's root>",
# popups keep their body under "Content/Body", views theirs under "SafeArea"). These names must match
# the UI forms; a test checks every path against the form templates.
UI_MAIN = "UIView_Main"
UI_ADMIN = "UIView_Administration"
UI_BUILDING = "UIPopup_TransportBuilding"
UI_SECURITY = "UIPopup_Security"
UI_PARKING = "UIPopup_ParkingLotUpgrade"
UI_SHOP_BUILD = "UIPopup_ShopBuild"
UI_MANAGER_ASSIGN = "UIView_ManagerAssign"
UI_MANAGER_GET = "UIPopup_ManagerGetNew"
UI_MANAGER_INFO = "UIPopup_ManagerInfo"
ADMIN_LIST = "/Scroll/Viewport/Content"
SECURITY_LIST = "/Panel/Scroll/Viewport/Content"
PANEL_CLOSE = "/Panel/BtnClose"  # the facility panels
POPUP_CLOSE = "/Content/BtnClose"
VIEW_CLOSE = "/BtnClose"
MANAGER_LIST = "/Scroll/Viewport/Content"


def dialog(key):
    return {"guideType": "Dialog", "data": [key, ""]}


def follow_building(room):
    return {"guideType": "Follow", "data": ["Building", room]}


def follow_object(target):
    return {"guideType": "Follow", "data": ["Object", target]}


def follow_object_move(target, finger=True):
    return {"guideType": "Follow", "data": ["ObjectMove", target, "true" if finger else "false"]}


def touch_building(room, open_panel=True):
    return {"guideType": "Touch", "data": ["Building", room, "true" if open_panel else "false"]}


def touch_ui(parent, path, comment="UIButton", path_type="Static", child=0, child_path="", text="", delay=0, pos=5):
    return {"guideType": "Touch", "data": ["UI", path_type, comment, parent, path, num(delay), str(child), child_path,
                                            text, str(pos)]}


def condition_repair(text, hide_finger=False, can_drag=False):
    return {"guideType": "Condition", "data": ["UI", "Static", "HUDRepairTip", "", "", "0", "0", "", text, "",
                                                "true" if hide_finger else "false", "true" if can_drag else "false"]}


def guides():
    g = []
    # 1: build the short-distance bus station through the administration view (finish-now is free).
    g.append((1, 4, [
        dialog("引导对话1"), dialog("引导对话2"),
        touch_ui(UI_MAIN, "/SafeArea/BottomBar/BtnAdministration/Btn", text="引导提示1"),
        touch_ui(UI_ADMIN, ADMIN_LIST, path_type="Dynamic", child=0, child_path="BtnBuild", text="引导提示2"),
        touch_ui(UI_ADMIN, ADMIN_LIST, path_type="Dynamic", child=0, child_path="BtnSpeedUp", text="引导提示3"),
        touch_ui(UI_ADMIN, VIEW_CLOSE),
        follow_building("ShortDistanceBus"),
        dialog("引导对话3"),
    ]))
    # 2: buy the second security machine and finish it at once (free).
    g.append((2, 4, [
        dialog("引导对话4"),
        follow_building("Security"),
        touch_building("Security"),
        touch_ui(UI_SECURITY, SECURITY_LIST, path_type="Dynamic", child=1, child_path="BtnUnlock", text="引导提示4"),
        touch_ui(UI_SECURITY, SECURITY_LIST, path_type="Dynamic", child=1, child_path="BtnSpeedUp",
                 text="引导提示3"),
        touch_ui(UI_SECURITY, PANEL_CLOSE),
    ]))
    # 3: raise the bus station's level.
    g.append((3, 3, [
        dialog("引导对话5"),
        follow_building("ShortDistanceBus"),
        touch_building("ShortDistanceBus"),
        touch_ui(UI_BUILDING, "/Panel/BtnUpgradeTransport", text="引导提示5"),
        touch_ui(UI_BUILDING, PANEL_CLOSE),
    ]))
    # 4: raise the parking lot's subway line.
    g.append((4, 3, [
        dialog("引导对话6"),
        follow_building("Parking"),
        touch_building("Parking"),
        touch_ui(UI_PARKING, "/Panel/TrafficContent", path_type="Dynamic", child=0, child_path="BtnUpgrade",
                 text="引导提示6"),
        touch_ui(UI_PARKING, PANEL_CLOSE),
    ]))
    # 5: build the supermarket (finish-now is free).
    g.append((5, 4, [
        dialog("引导对话7"),
        follow_building("SuperMarket"),
        touch_building("SuperMarket"),
        touch_ui(UI_SHOP_BUILD, "/Panel/BtnBuild", text="引导提示7"),
        touch_ui(UI_SHOP_BUILD, "/Panel/BtnSpeedUp", text="引导提示3"),  # a finished build closes its panel
        dialog("引导对话8"),
    ]))
    # 6: repair a broken-down vehicle; the camera holds still while the player repairs.
    g.append((6, 1, [
        dialog("引导对话9"),
        condition_repair("引导提示8"),
        dialog("引导对话10"),
    ]))
    # 7: hire the bus stop's manager, put them to work and take the free first upgrade.
    g.append((7, 6, [
        dialog("引导对话11"),
        follow_object("Manager1"),
        follow_object_move("Manager1"),
        touch_ui(UI_MANAGER_ASSIGN, "/RecruitPanel/BtnRecruit", text="引导提示11"),
        touch_ui(UI_MANAGER_GET, "/BtnClose"),
        touch_ui(UI_MANAGER_ASSIGN, MANAGER_LIST, path_type="Dynamic", child=0, child_path="BtnAssign", text="引导提示12"),
        touch_ui(UI_MANAGER_ASSIGN, MANAGER_LIST, path_type="Dynamic", child=0, child_path="BtnActive", text="引导提示13"),
        touch_ui(UI_MANAGER_ASSIGN, MANAGER_LIST, path_type="Dynamic", child=0, child_path="Bg", text="引导提示14"),
        touch_ui(UI_MANAGER_INFO, "/Content/Body/BtnUpgrade", text="引导提示15"),
        touch_ui(UI_MANAGER_INFO, POPUP_CLOSE),
        dialog("引导对话12"),
    ]))
    return [{"id": gid, "completedStepIdx": done, "steps": steps} for gid, done, steps in g]


# ------------------------------------------------------------------------------------------------
# Localized texts: key -> (English, Simplified Chinese, Traditional Chinese)
# ------------------------------------------------------------------------------------------------

BUILDING_TEXTS = {
    "短途巴士站": ("Bus Stop", "短途巴士站", "短途巴士站", "Short trips around town. Cheap tickets, quick buses.",
               "往返市区的短途线路，票价便宜，发车快。", "往返市區的短途路線，票價便宜，發車快。"),
    "长途巴士站": ("Coach Station", "长途巴士站", "長途巴士站", "Coaches to faraway cities.",
               "开往远方城市的长途客车。", "開往遠方城市的長途客車。"),
    "火车站": ("Rail Station", "火车站", "火車站", "Trains carry many passengers at once.",
            "火车一次能运送大量旅客。", "火車一次能運送大量旅客。"),
    "高铁站": ("High-Speed Rail", "高铁站", "高鐵站", "Fast trains with higher fares.",
            "高速列车，票价更高。", "高速列車，票價更高。"),
    "码头": ("Ferry Pier", "码头", "碼頭", "Ferries across the bay.", "横渡海湾的渡轮。", "橫渡海灣的渡輪。"),
    "邮轮港": ("Cruise Port", "邮轮港", "郵輪港", "Ocean liners for long voyages.", "远洋邮轮，开启长途航行。", "遠洋郵輪，開啟長途航行。"),
    "直升机场": ("Heliport", "直升机场", "直升機場", "Helicopter rides for those in a hurry.",
             "为赶时间的旅客提供直升机服务。", "為趕時間的旅客提供直升機服務。"),
    "热气球基地": ("Balloon Field", "热气球基地", "熱氣球基地", "Scenic balloon flights.", "欣赏风景的热气球之旅。", "欣賞風景的熱氣球之旅。"),
    "支线机场": ("Regional Airport", "支线机场", "支線機場", "Regional jets to nearby cities.",
             "飞往周边城市的支线客机。", "飛往周邊城市的支線客機。"),
    "国际机场": ("International Airport", "国际机场", "國際機場", "Big planes to every corner of the world.",
             "大型客机飞往世界各地。", "大型客機飛往世界各地。"),
    "火箭发射场": ("Rocket Launch Site", "火箭发射场", "火箭發射場", "Trips to space. The priciest ticket of all.",
              "前往太空的旅程，最昂贵的车票。", "前往太空的旅程，最昂貴的車票。"),
}

SHOP_TEXTS = {
    "超市": ("Supermarket", "超市", "超市"),
    "咖啡店": ("Coffee Shop", "咖啡店", "咖啡店"),
    "汉堡店": ("Burger Shop", "汉堡店", "漢堡店"),
    "糖果店": ("Candy Shop", "糖果店", "糖果店"),
    "牛奶店": ("Milk Bar", "牛奶店", "牛奶店"),
    "冰淇淋店": ("Ice Cream Shop", "冰淇淋店", "冰淇淋店"),
}

FIXED_TEXTS = [
    # Messages and labels that the game code looks up.
    ("钻石不足", "Not enough diamonds!", "钻石不足！", "鑽石不足！"),
    ("宝石不足", "Not enough research points!", "研究点数不足！", "研究點數不足！"),
    ("解锁文本", "<color={1}>{0} LV.{2}</color> required!", "需要<color={1}>{0} LV.{2}</color>！", "需要<color={1}>{0} LV.{2}</color>！"),
    ("安检机", "Security Machine {0}", "安检机{0}", "安檢機{0}"),
    ("安检机标题", "Security", "安检", "安檢"),
    ("客运站总等级", "Station", "客运站", "客運站"),
    ("分钟", "min", "分钟", "分鐘"),
    ("下一班文本", "Next", "下一班", "下一班"),
    ("暂停", "Paused", "已暂停", "已暫停"),
    ("第几天", "Day {0}", "第{0}天", "第{0}天"),
    ("今日剩余次数", "Spins left today: {0}", "今日剩余次数：{0}", "今日剩餘次數：{0}"),
    ("转盘最大次数提示", "No spins left today. Come back tomorrow!", "今日次数已用完，明天再来吧！", "今日次數已用完，明天再來吧！"),
    ("好评弹窗感谢", "Thank you for your rating!", "感谢您的评价！", "感謝您的評價！"),
    ("界面按钮10", "x{0}", "{0}倍领取", "{0}倍領取"),
    ("界面按钮12", "Free", "免费", "免費"),
    ("来车频率", "Taxi Rate", "来车频率", "來車頻率"),
    ("停车泊位", "Parking Bays", "停车泊位", "停車泊位"),
    ("地铁交通标题", "Subway", "地铁", "地鐵"),
    ("来车频率描述", "Taxis arrive more often.", "出租车来得更频繁。", "計程車來得更頻繁。"),
    ("停车泊位描述", "More taxis can park at once.", "可同时停靠更多出租车。", "可同時停靠更多計程車。"),
    ("地铁交通描述", "More passengers arrive by subway.", "更多旅客乘地铁到达。", "更多旅客乘地鐵到達。"),
    ("容量", "Seats", "容量", "容量"),
    ("购票队列", "Ticket Queue", "购票队列", "購票隊列"),
    ("发车间隔", "Departure Interval", "发车间隔", "發車間隔"),
    ("容量描述", "Each vehicle carries more passengers.", "每辆车可搭载更多旅客。", "每輛車可搭載更多旅客。"),
    ("购票队列描述", "A longer ticket queue with faster check-in.", "更长的购票队列，检票更快。", "更長的購票隊列，檢票更快。"),
    ("发车间隔描述", "Vehicles come back sooner.", "车辆更快返回。", "車輛更快返回。"),
    ("双倍收益描述2", "Up to {0} h of double income", "最多累计{0}小时双倍收益", "最多累計{0}小時雙倍收益"),
    ("持续时间", "Time left: ", "剩余时间：", "剩餘時間："),
    ("离线经理描述1", "The offline manager earns for up to {0} hours.", "离线经理最多可为您赚取{0}小时的收益。", "離線經理最多可為您賺取{0}小時的收益。"),
    ("探索奖励数量", "Research x{0}", "研究点数x{0}", "研究點數x{0}"),
    ("技能描述1", "Ticket price", "票价提升", "票價提升"),
    ("技能描述2", "Travel time", "行程时间缩短", "行程時間縮短"),
    ("技能描述3", "Upgrade cost", "升级费用降低", "升級費用降低"),
    ("广告失败提示", "No video available right now. Please try again later.", "暂时没有可播放的视频，请稍后再试。", "暫時沒有可播放的影片，請稍後再試。"),
    ("剩余天数", "{0} days left", "剩余{0}天", "剩餘{0}天"),
    ("任务跳转按钮1", "Go", "前往", "前往"),
    ("任务跳转按钮2", "Go", "前往", "前往"),
    ("任务跳转按钮3", "Locked", "未解锁", "未解鎖"),
    ("任务跳转按钮3点击提示", "Build the {0} first!", "请先建造{0}！", "請先建造{0}！"),
    ("版本号", "Version: ", "版本号：", "版本號："),
    ("提示", "Notice", "提示", "提示"),
    ("停车场描述", "Taxis and the subway bring passengers to the station.", "出租车和地铁把旅客送到车站。", "計程車和地鐵把旅客送到車站。"),
    ("商品描述", "Sold to passengers who pass by.", "卖给路过的旅客。", "賣給路過的旅客。"),
    # Task descriptions: the arguments follow the task kind.
    ("任务类型1", "Upgrade {0} to LV.{1}", "将{0}升到{1}级", "將{0}升到{1}級"),
    ("任务类型2", "Upgrade {0} to LV.{1}", "将{0}升到{1}级", "將{0}升到{1}級"),
    ("任务类型3", "Raise the station to LV.{0}", "客运站升到{0}级", "客運站升到{0}級"),
    ("任务类型4", "Build security machine {0}", "建造第{0}台安检机", "建造第{0}台安檢機"),
    ("任务类型5", "Repair vehicles {0} times", "维修交通工具{0}次", "維修交通工具{0}次"),
    ("任务类型6", "Carry {1} passengers from the {0}", "{0}运送{1}名旅客", "{0}運送{1}名旅客"),
    ("任务类型7", "Unlock {1} at the {0}", "在{0}解锁{1}", "在{0}解鎖{1}"),
    ("任务类型8", "Collect the income of the {0}", "领取{0}的收益", "領取{0}的收益"),
    ("任务类型9", "Build the {0}", "建造{0}", "建造{0}"),
    ("任务类型10", "Upgrade {1} at the {0} to LV.{2}", "将{0}的{1}升到{2}级", "將{0}的{1}升到{2}級"),
    ("任务类型11", "Serve {0} shoppers at the supermarket", "超市接待{0}名顾客", "超市接待{0}名顧客"),
    ("任务类型12", "Upgrade security machine {0} to LV.{1}", "将第{0}台安检机升到{1}级", "將第{0}台安檢機升到{1}級"),
    ("任务类型13", "Build the {0}", "建造{0}", "建造{0}"),
    ("任务类型14", "Watch {0} videos", "观看{0}次视频", "觀看{0}次影片"),
    # Tutorial.
    ("引导对话1", "Welcome, station master! This old station is yours now.", "欢迎你，站长！这座老车站现在归你了。", "歡迎你，站長！這座老車站現在歸你了。"),
    ("引导对话2", "Passengers are waiting. Let's open a bus line first.", "旅客们正在等待，先开一条巴士线路吧。", "旅客們正在等待，先開一條巴士路線吧。"),
    ("引导对话3", "Well done! Every passenger who boards pays for a ticket.", "干得好！每位上车的旅客都会购买车票。", "幹得好！每位上車的旅客都會購買車票。"),
    ("引导对话4", "Every passenger goes through security. Let's add a second machine.", "每位旅客都要经过安检，再加一台安检机吧。", "每位旅客都要經過安檢，再加一台安檢機吧。"),
    ("引导对话5", "Upgrade the bus stop to raise its ticket price.", "升级巴士站可以提高票价。", "升級巴士站可以提高票價。"),
    ("引导对话6", "More subway trains bring more passengers.", "更多地铁班次带来更多旅客。", "更多地鐵班次帶來更多旅客。"),
    ("引导对话7", "Passengers like to shop while they wait. Let's build a supermarket.", "旅客喜欢在候车时购物，来建一座超市吧。", "旅客喜歡在候車時購物，來建一座超市吧。"),
    ("引导对话8", "The station is running! Keep upgrading to reach new destinations.", "车站运转起来了！继续升级，开拓新的目的地。", "車站運轉起來了！繼續升級，開拓新的目的地。"),
    ("引导对话9", "Oh no, a vehicle broke down!", "糟糕，有车辆抛锚了！", "糟糕，有車輛拋錨了！"),
    ("引导对话10", "Fixed! Repairs sometimes pay a reward.", "修好了！维修有时还会获得奖励。", "修好了！維修有時還會獲得獎勵。"),
    ("引导对话11", "Managers can now be hired. They boost a building while they work.", "现在可以招募经理了，经理工作时会提升建筑的收益。", "現在可以招募經理了，經理工作時會提升建築的收益。"),
    ("引导对话12", "Your manager is at work. Activate them again after their rest.", "经理开始工作了，休息结束后记得再次激活。", "經理開始工作了，休息結束後記得再次啟動。"),
    ("引导提示1", "Open the administration", "打开管理面板", "打開管理面板"),
    ("引导提示2", "Build the bus stop", "建造巴士站", "建造巴士站"),
    ("引导提示3", "Finish it now", "立即完成", "立即完成"),
    ("引导提示4", "Buy a security machine", "购买安检机", "購買安檢機"),
    ("引导提示5", "Upgrade", "升级", "升級"),
    ("引导提示6", "Upgrade the subway", "升级地铁", "升級地鐵"),
    ("引导提示7", "Build the supermarket", "建造超市", "建造超市"),
    ("引导提示8", "Tap the vehicle to repair it", "点击车辆进行维修", "點擊車輛進行維修"),
    ("引导提示9", "Open the manager room", "打开经理室", "打開經理室"),
    ("引导提示10", "Choose a building", "选择建筑", "選擇建築"),
    ("引导提示11", "Hire a manager", "招募经理", "招募經理"),
    ("引导提示12", "Assign the manager", "任命经理", "任命經理"),
    ("引导提示13", "Put them to work", "开始工作", "開始工作"),
]

LOGIN_TEXTS = [
    ("Diamonds", "钻石", "鑽石"), ("Coins and a ticket", "金币与广告券", "金幣與廣告券"), ("Diamonds and research", "钻石与研究点", "鑽石與研究點"),
    ("Tickets and research", "广告券与研究点", "廣告券與研究點"), ("Diamonds and research", "钻石与研究点", "鑽石與研究點"),
    ("Coins and tickets", "金币与广告券", "金幣與廣告券"), ("Grand prize", "豪华大奖", "豪華大獎"),
]

STORE_TEXTS = {
    "新手礼包": (("Starter Pack", "新手礼包", "新手禮包"), ("A head start for new station masters.", "新站长的起步好礼。", "新站長的起步好禮。")),
    "月卡礼包": (("30-Day Pack", "月卡礼包", "月卡禮包"), ("Claim diamonds and a ticket every day for 30 days.", "30天内每天领取钻石和广告券。", "30天內每天領取鑽石和廣告券。")),
    "每日免费钻石": (("Daily Diamonds", "每日免费钻石", "每日免費鑽石"), ("{0} free diamonds every day.", "每天免费领取{0}钻石。", "每天免費領取{0}鑽石。")),
    "广告券小包": (("Ticket Pouch", "广告券小包", "廣告券小包"), ("Skip videos with ad tickets.", "使用广告券跳过视频。", "使用廣告券跳過影片。")),
    "广告券中包": (("Ticket Bag", "广告券中包", "廣告券中包"), ("Skip videos with ad tickets.", "使用广告券跳过视频。", "使用廣告券跳過影片。")),
    "广告券大包": (("Ticket Chest", "广告券大包", "廣告券大包"), ("Skip videos with ad tickets.", "使用广告券跳过视频。", "使用廣告券跳過影片。")),
    "免广告特权": (("No Ads", "免广告特权", "免廣告特權"), ("Get every video reward without watching for 30 days.", "30天内无需观看视频即可获得奖励。", "30天內無需觀看影片即可獲得獎勵。")),
    "离线经理": (("Offline Manager", "离线经理", "離線經理"), ("Earn offline for up to 6 hours for 30 days.", "30天内离线收益最长6小时。", "30天內離線收益最長6小時。")),
    "每日陆运研究": (("Daily Land Research", "每日陆运研究", "每日陸運研究"), ("{0} land research every day.", "每天领取{0}陆运研究点。", "每天領取{0}陸運研究點。")),
    "每日海运研究": (("Daily Sea Research", "每日海运研究", "每日海運研究"), ("{0} sea research every day.", "每天领取{0}海运研究点。", "每天領取{0}海運研究點。")),
    "每日空运研究": (("Daily Air Research", "每日空运研究", "每日空運研究"), ("{0} air research every day.", "每天领取{0}空运研究点。", "每天領取{0}空運研究點。")),
    "每日广告券": (("Daily Ticket", "每日广告券", "每日廣告券"), ("{0} ad ticket, twice a day.", "每天两次，每次{0}张广告券。", "每天兩次，每次{0}張廣告券。")),
    "陆运研究包": (("Land Research Pack", "陆运研究包", "陸運研究包"), ("Research for land transport.", "陆运研究点礼包。", "陸運研究點禮包。")),
    "海运研究包": (("Sea Research Pack", "海运研究包", "海運研究包"), ("Research for sea transport.", "海运研究点礼包。", "海運研究點禮包。")),
    "空运研究包": (("Air Research Pack", "空运研究包", "空運研究包"), ("Research for air transport.", "空运研究点礼包。", "空運研究點禮包。")),
    "研究大礼包": (("Research Bundle", "研究大礼包", "研究大禮包"), ("Research of every kind.", "各类研究点大礼包。", "各類研究點大禮包。")),
    "每日收益": (("Daily Income", "每日收益", "每日收益"), ("{0} minutes of income, once a day.", "每天一次，{0}分钟的收益。", "每天一次，{0}分鐘的收益。")),
    "金币小袋": (("Coin Pouch", "金币小袋", "金幣小袋"), ("Coins for diamonds.", "用钻石兑换金币。", "用鑽石兌換金幣。")),
    "金币中袋": (("Coin Bag", "金币中袋", "金幣中袋"), ("Coins for diamonds.", "用钻石兑换金币。", "用鑽石兌換金幣。")),
    "金币大袋": (("Coin Chest", "金币大袋", "金幣大袋"), ("Coins for diamonds.", "用钻石兑换金币。", "用鑽石兌換金幣。")),
}


def texts():
    rows = []

    def add(key, en, s_cn, t_cn):
        rows.append({"key": key, "en": en, "s_cn": s_cn, "t_cn": t_cn})

    for key, (en, s, t, den, ds, dt) in BUILDING_TEXTS.items():
        add(key, en, s, t)
        add(key + "描述", den, ds, dt)
    add("停车场", "Parking Lot", "停车场", "停車場")
    for key, (en, s, t) in SHOP_TEXTS.items():
        add(key, en, s, t)
    for room in sorted(GOODS_NAMES):
        for s, en, t in GOODS_NAMES[room]:
            add(s, en, s, t)
    for i, (en, s, t) in enumerate(MANAGER_NAMES, start=1):
        add("经理%d" % i, en, s, t)
    for d, (en, s, t) in enumerate(LOGIN_TEXTS, start=1):
        add("登录奖励%d" % d, en, s, t)
    for key, ((en, s, t), (den, ds, dt)) in STORE_TEXTS.items():
        add(key, en, s, t)
        add(key + "描述", den, ds, dt)
    for key, en, s, t in FIXED_TEXTS:
        add(key, en, s, t)
    # The screens' texts: one file per group of forms, rows of [key, en, s_cn, t_cn].
    texts_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "texts")
    for name in sorted(os.listdir(texts_dir)) if os.path.isdir(texts_dir) else []:
        if name.endswith(".json"):
            with open(os.path.join(texts_dir, name), encoding="utf-8") as f:
                for key, en, s, t in json.load(f):
                    # Groups of screens may share a text; the same row twice is kept once.
                    if {"key": key, "en": en, "s_cn": s, "t_cn": t} in rows:
                        continue
                    add(key, en, s, t)
    return rows


# ------------------------------------------------------------------------------------------------
# Checks: every reference between tables resolves and every text key exists
# ------------------------------------------------------------------------------------------------


def check(tables, wallet):
    errors = []
    text_keys = [r["key"] for r in tables["TextConfig"]]
    dup = sorted({k for k in text_keys if text_keys.count(k) > 1})
    if dup:
        errors.append("duplicate text keys: %s" % ", ".join(dup))
    keys = set(text_keys)
    for r in tables["TextConfig"]:
        for lang in ("en", "s_cn", "t_cn"):
            if not r[lang]:
                errors.append("text %s has no %s" % (r["key"], lang))

    def need_text(table, key):
        if key not in keys:
            errors.append("%s uses missing text key %s" % (table, key))

    for table, fields in (("GoodsConfig", ("name", "des")), ("LoginConfig", ("name",)), ("ManagerConfig", ("name",)),
                          ("ParkingConfigData", ("name", "des")), ("StoreConfig", ("name", "des")),
                          ("SupermarketConfig", ("name",)), ("TaskConfig", ("des",)),
                          ("TransportBuildingConfig", ("name", "des"))):
        for row in tables[table]:
            for f in fields:
                need_text(table, row[f])
    for guide in tables["GuideConfig"]:
        for step in guide["steps"]:
            d = step["data"]
            if step["guideType"] == "Dialog":
                need_text("GuideConfig", d[0])
            elif step["guideType"] in ("Touch", "Condition") and d[0] == "UI" and d[8]:
                need_text("GuideConfig", d[8])
        if not 0 <= guide["completedStepIdx"] < len(guide["steps"]):
            errors.append("guide %d completes after a step it does not have" % guide["id"])
    for key, _en, _s, _t in FIXED_TEXTS:
        need_text("code", key)

    building_ids = {r["id"] for r in tables["TransportBuildingConfig"]}
    rooms = building_ids | {1, 13, 20} | {r["id"] for r in tables["SupermarketConfig"]}
    goods_ids = {r["id"] for r in tables["GoodsConfig"]}
    machines = {r["id"] for r in tables["SecurityConfig"]}
    for row in tables["SupermarketConfig"]:
        for g in row["goodsIds"].split(","):
            if int(g) not in goods_ids:
                errors.append("shop %d sells unknown goods %s" % (row["id"], g))
    for row in tables["ManagerConfig"]:
        if row["targetBuilding"] not in building_ids:
            errors.append("manager %d serves unknown building" % row["id"])
    task_ids = {r["id"] for r in tables["TaskConfig"]}
    for g in tables["TaskGroupConfig"]:
        for t in g["taskArr"].split(","):
            if int(t) not in task_ids:
                errors.append("group %d names unknown task %s" % (g["id"], t))
    for t in tables["TaskConfig"]:
        info = [int(x) for x in t["info"].split(",")]
        kind = info[0]
        if kind in (T_ITEM_LEVEL, T_PASSENGERS, T_BUILD_TRANSPORT) and info[1] not in building_ids:
            errors.append("task %d names unknown building" % t["id"])
        if kind in (T_UNLOCK_GOODS, T_UPGRADE_GOODS) and info[2] not in goods_ids:
            errors.append("task %d names unknown goods" % t["id"])
        if kind in (T_BUILD_SEC, T_UPGRADE_SEC) and info[2] - 1 not in machines:
            errors.append("task %d names unknown machine" % t["id"])
        if info[1] not in rooms and kind not in (T_REPAIR, T_SUPERMARKET, T_ADS):
            errors.append("task %d names unknown room" % t["id"])
    for row in tables["TransportUpgradeConfig"]:
        for cond in row["conditionInfo"].split("|"):
            c = [int(x) for x in cond.split(",")]
            if c[0] == 3 and c[1] not in building_ids:
                errors.append("station level %d needs unknown building" % row["level"])
            if c[0] == 2 and len(c) - 1 > len(machines):
                errors.append("station level %d needs unknown machines" % row["level"])
    for row in tables["TransportBuildingConfig"]:
        cond = [int(x) for x in row["unlockConditions"].split(",")]
        if cond[0] == 1 and cond[1] not in rooms:
            errors.append("building %d unlock names unknown room" % row["id"])
        cost = [int(x) for x in row["unlockCostInfo"].split(",")]
        if cost[1] > INT32_MAX:
            errors.append("building %d unlock cost beyond 32 bits" % row["id"])
    if COIN not in wallet:
        errors.append("starting wallet without coins")
    if errors:
        raise SystemExit("content check failed:\n  " + "\n  ".join(errors))


# ------------------------------------------------------------------------------------------------
# Output
# ------------------------------------------------------------------------------------------------


def build_all():
    goods, shops = goods_and_shops()
    tasks, task_groups = task_plan()
    tables = {
        "GoodsConfig": goods,
        "GuideConfig": guides(),
        "LoginConfig": login(),
        "ManagerConfig": managers(),
        "ParkingConfigData": parking(),
        "SecurityConfig": security(),
        "StoreConfig": store(),
        "SupermarketConfig": shops,
        "TaskConfig": tasks,
        "TaskGroupConfig": task_groups,
        "TextConfig": texts(),
        "TransportBuildingConfig": transport_buildings(),
        "TransportUpgradeConfig": station_levels(),
    }
    wallet = {"currencyPatch": {str(k): v for k, v in sorted(START_WALLET.items())}}
    check(tables, START_WALLET)
    return tables, wallet


def dump(value):
    return json.dumps(value, ensure_ascii=False, indent=1) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "assets"))
    parser = argparse.ArgumentParser(description="Writes the balancing tables and texts.")
    parser.add_argument("--out", default=default_out, help="asset folder to write into (default: %(default)s)")
    parser.add_argument("--report", action="store_true", help="print a rough pacing estimate")
    args = parser.parse_args(argv)
    tables, wallet = build_all()
    configs = os.path.join(args.out, "Configs")
    for name in TABLES:
        write(os.path.join(configs, name + ".json"), dump(tables[name]))
    write(os.path.join(configs, "initSave", "initFrequentConfig.json"), dump(wallet))
    if args.report:
        import pacing
        pacing.report(tables, START_WALLET)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
