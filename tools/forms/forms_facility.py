"""The facility panels: transport building, parking lot, security, shops, the administration and the
station upgrade views, and the rating popup. The tutorial finds buttons by path ("/Panel/BtnClose",
"/Panel/Scroll/Viewport/Content" + child + "BtnUnlock", ...): keep the names and their nesting."""
from kit import *

TRACK_COLORS = ["#FF9D5B", "#C48FF5", "#48CCD4", "#FF7F7F"]  # Seat, Queue, TravelTime, QueueTime
PARKING_COLORS = ["#E56BB9", "#6BADF8", "#F5CD2D"]  # Taxi, Parking, Subway
SPEEDUP = "#F5B22D"  # finish-now buttons
TRACK_GLYPHS = ["\uf007", "\uf0c0", "\uf017", "\uf254"]  # seats, queue, interval, check-in
PARKING_GLYPHS = ["\uf1ba", "\uf1b9", "\uf239"]  # taxi, bays, subway
SMALL = 18
TINY = 16


def panel_popup(form, width, height, title_key=None, title_name="TitleName"):
    """A popup whose card is "Panel" (title bar, "BtnClose" and the widgets all directly inside it)."""
    root = Node(form, stretch()).comp("Canvas")
    root.comp(form)
    root.add(image("Dim", stretch(), color=DIM, raycast=True))
    panel = card("Panel", at("c", (width, height)))
    head = image("Title", hband("t", 64, 0), color=TITLE_BAR, radius=RADIUS)
    head.add(image("Square", hband("b", 20), color=TITLE_BAR))
    head.add(label(title_name, stretch(64, 6, 64, 6), key=title_key, size=30, color=WHITE))
    panel.add(head)
    panel.add(close_button(pos=(-8, -4)))
    root.add(panel)
    root.comp("PopupPanel", content=ref("Panel"), dim=ref("Dim"), closeOnDimClick=True)
    return root, panel


def pill(name, rect, color, text_name, text="0", size=SMALL, text_color=WHITE):
    node = image(name, rect, color=color, radius=rect["sizeDelta"][1] / 2)
    node.add(label(text_name, stretch(6, 0, 6, 0), text=text, size=size, color=text_color))
    return node


def icon_tile(name, rect, color, icon_text, size=28):
    node = image(name, rect, color=color, radius=12)
    node.add(label("Glyph", stretch(), text=icon_text, size=size, color=WHITE, fit=False, rich=False))
    return node


def effect_mark(name, rect, icon, color=GOLD):
    node = image(name, rect, color=color, radius=rect["sizeDelta"][0] / 2, active=False, outline=WHITE, outlineWidth=2.0)
    node.add(glyph("Icon", stretch(), icon, size=int(rect["sizeDelta"][0] * 0.6)))
    return node


def max_mark(name, rect, active=False):
    node = image(name, rect, color="#FFCD1F", radius=rect["sizeDelta"][1] / 2, active=active)
    node.add(label("Text", stretch(4, 0, 4, 0), key="设施满级", size=22, color=WHITE))
    return node


def track_entry(name, colors, index, icons, height=84, subway_mark=False, manager_mark=False):
    """One upgrade track (transport building or parking lot): icon with its value badge, name, level,
    description, bar with its particle, condition, upgrade button and max mark."""
    h = height
    big = h >= 80
    entry = element(card(name, laid(0, h), color=CARD_ALT, shadow=False, raycast=False), height=h)
    tsize = 64 if big else 46
    entry.add(icon_tile("ImgIcon", at("l", (tsize, tsize), (6, 4 if big else 0)), colors[index], icons[index],
                        size=32 if big else 24))
    entry.add(pill("ImgItemNumBg", at("bl", (tsize + 8, 22 if big else 18), (2, 2)), colors[index], "TxtItemNum", "0",
                   size=SMALL if big else 14))
    x = tsize + 16
    entry.add(label("TxtName", at("tl", (150, 26 if big else 22), (x, -4)), text="", size=22 if big else 19, color=INK,
                    align="MiddleLeft", min_size=10))
    entry.add(label("TxtCurLevel", at("tl", (64, 22), (x + 150, -5)), text="1/1", size=SMALL if big else TINY,
                    color=INK_SOFT, align="MiddleRight"))
    entry.add(label("TxtDes", at("tl", (216, 36 if big else 16), (x, -30 if big else -25)), text="",
                    size=TINY if big else 13, color=INK_SOFT, align="UpperLeft" if big else "MiddleLeft", wrap=big,
                    min_size=8))
    pro = Node("ProGroup", at("bl", (214, 14 if big else 10), (x, 10 if big else 6)))
    bar_node = bar("ImgPro", stretch(), fill=colors[index])
    bar_node.add(image("ProEffect", at("l", (14, 14), (0, 0), pivot="c"), color=WHITE, radius=7, outline=colors[index],
                       outlineWidth=2.0))
    pro.add(bar_node)
    entry.add(pro)
    entry.add(label("TxtUnlockCondition", at("bl", (216, 22 if big else 18), (x, 2)), text="", size=TINY if big else 13,
                    color=RED, align="MiddleLeft", active=False))
    bw, bh = (116, 70) if big else (110, 50)
    entry.add(normal_btn("BtnUpgrade", at("r", (bw, bh), (-6, 0)), key="设施升级", size=20 if big else 17))
    entry.add(max_mark("ImgMaxLevel", at("r", (100, 36), (-12, 0))))
    if manager_mark:
        entry.add(effect_mark("GoManagerAddEffect3", at("tl", (22, 22), (tsize - 10, 2)), "user", color=BLUE))
    if subway_mark:
        entry.add(effect_mark("GoCustomerAddEffect", at("tl", (24, 24), (tsize - 10, 2)), "bolt"))
    return entry


# ---------------------------------------------------------------- transport building

def ui_popup_transport_building():
    root, panel = panel_popup("UIPopup_TransportBuilding", 460, 460)
    head = card("Header", hband("t", 148, -70, 12, 12), color=CARD_ALT, shadow=False, raycast=False)
    emblem = image("Emblem", at("tl", (84, 84), (10, -10)), color=BLUE, radius=42, outline=WHITE, outlineWidth=3.0)
    emblem.add(label("ImgBuilding", stretch(), text="\uf207", size=40, color=WHITE, fit=False, rich=False))
    head.add(emblem)
    head.add(pill("Lv", at("tl", (84, 28), (10, -100)), "#3070F6", "TxtLevelCount", "1", size=20))
    price = Node("TicketPrice", at("tl", (170, 40), (104, -8)))
    price.add(glyph("Icon", at("l", (34, 34), (0, 0)), "coin", size=30, color=GOLD))
    price.add(label("TxtTicketPriceNum", stretch(38, 0, 0, 0), text="0", size=32, color=INK, align="MiddleLeft"))
    head.add(price)
    head.add(label("TicketCaption", at("tl", (150, 20), (142, -46)), key="每位旅客", size=TINY, color=INK_SOFT,
                   align="MiddleLeft"))
    head.add(effect_mark("GoManagerAddEffect1", at("tl", (24, 24), (250, -10)), "arrow_up", color=GREEN))
    head.add(effect_mark("GoManagerAddEffect2", at("tl", (24, 24), (276, -10)), "clock", color=BLUE))
    head.add(effect_mark("GoManagerAddEffect3", at("tl", (24, 24), (302, -10)), "user", color=BLUE))
    head.add(effect_mark("GoQueueTimeAddEffect", at("tl", (24, 24), (328, -10)), "bolt"))
    # Stage track: three marks joined by two bars.
    stages = Node("Stages", at("bl", (260, 70), (100, 6)))
    stages.add(bar("ImgLevelPro0", at("l", (86, 12), (22, 4)), fill="#5FDDA3"))
    stages.add(bar("ImgLevelPro1", at("l", (86, 12), (152, 4)), fill="#5FDDA3"))
    for i, x in enumerate((0, 108, 216)):
        mark = image("ImgLevel%d" % i, at("l", (44, 44), (x, 4)), color="#E1E3E9", radius=22, outline="#3070F6",
                     outlineWidth=3.0)
        mark.add(label("icon", stretch(), text="\uf1ad", size=22, color=WHITE, fit=False, rich=False))
        mark.add(label("TxtLevelNum", at("b", (70, 20), (0, -20)), text="LV.1", size=TINY, color=INK, rich=False))
        stages.add(mark)
    stages.add(pill("ImgNewPlatformTipsMid", at("tl", (60, 20), (100, 6)), "#FFCD1F", "Text", "\uf067 \uf238", size=TINY))
    stages.add(pill("ImgNewPlatformTipsLast", at("tl", (60, 20), (208, 6)), "#FFCD1F", "Text", "\uf067 \uf238", size=TINY))
    stages.child("ImgNewPlatformTipsMid").active = False
    stages.child("ImgNewPlatformTipsLast").active = False
    head.add(stages)
    head.add(label("TxtCurLevelStage", at("br", (70, 20), (-4, 56)), text="1/5", size=TINY, color=INK_SOFT))
    panel.add(head)
    blink_level = label("LevelUpgradeTips", at("tl", (30, 30), (106, -176)), text=GLYPH["arrow_up"], size=24,
                        color=[0.3, 0.8, 0.4, 0.0], fit=False, rich=False)
    blink_level.comp("BlinkTipsAni")
    panel.add(blink_level)
    panel.add(normal_btn("BtnUpgradeTransport", at("tr", (120, 70), (-20, -104)), key="设施升级", size=22))
    lvmax = max_mark("ImgLvMax", at("tr", (120, 48), (-20, -114)))
    lvmax.child("Text").rect = hband("t", 26, -2, 4, 4)
    lvmax.rect = at("tr", (120, 60), (-20, -108))
    lvmax.add(label("TxtCurTicketPrice", hband("b", 22, 4, 4, 4), text="0", size=TINY, color=WHITE))
    panel.add(lvmax)
    panel.add(label("TxtUnlockCondition", at("tr", (150, 40), (-6, -180)), text="", size=TINY, color=RED, wrap=True,
                    active=False))
    stats = hlist("Stats", hband("t", 34, -224, 12, 12), spacing=6, control_w=True, expand_h=True)
    stats.comps[-1]["fields"]["childForceExpandWidth"] = True
    for i in range(4):
        cell = image("Stat%d" % i, laid(), color=CARD_ALT, radius=12)
        cell.add(label("Icon", at("l", (26, 26), (4, 0)), text=TRACK_GLYPHS[i], size=SMALL, color=TRACK_COLORS[i],
                       fit=False, rich=False))
        cell.add(label("TxtItemCount%d" % i, stretch(30, 0, 4, 0), text="0", size=SMALL, color=INK, align="MiddleLeft"))
        blink = label("Tips", at("r", (22, 22), (-2, 0)), text=GLYPH["arrow_up"], size=SMALL, color=[0.3, 0.8, 0.4, 0.0],
                      fit=False, rich=False)
        blink.comp("BlinkTipsAni")
        cell.add(blink)
        stats.add(cell)
    panel.add(stats)
    items = vlist("ItemsContent", stretch(12, 10, 12, 264), spacing=6, control_h=True)
    for i in range(3):
        items.add(track_entry("UpgradeTransportItem%d" % i, TRACK_COLORS, i, TRACK_GLYPHS, height=58, manager_mark=True))
    panel.add(items)
    return root


# ---------------------------------------------------------------- parking lot

def ui_popup_parking_lot_upgrade():
    root, panel = panel_popup("UIPopup_ParkingLotUpgrade", 460, 460, title_key="停车场")
    stats = hlist("Results", hband("t", 40, -72, 12, 12), spacing=6, control_w=True, expand_h=True)
    stats.comps[-1]["fields"]["childForceExpandWidth"] = True
    for i in range(3):
        cell = image("Result%d" % i, laid(), color=CARD_ALT, radius=12)
        cell.add(label("Icon", at("l", (28, 28), (6, 0)), text=PARKING_GLYPHS[i], size=20, color=PARKING_COLORS[i],
                       fit=False, rich=False))
        cell.add(label("TxtItemResult%d" % i, stretch(36, 0, 4, 0), text="0", size=22, color=INK, align="MiddleLeft"))
        stats.add(cell)
    panel.add(stats)
    items = vlist("ItemsContent", stretch(12, 120, 12, 120), spacing=8, control_h=True)
    for i in range(2):
        items.add(track_entry("ParkingItem%d" % i, PARKING_COLORS, i, PARKING_GLYPHS, height=100))
    panel.add(items)
    traffic = vlist("TrafficContent", hband("b", 100, 12, 12, 12), spacing=8, control_h=True)
    traffic.add(track_entry("ParkingItem2", PARKING_COLORS, 2, PARKING_GLYPHS, height=100, subway_mark=True))
    panel.add(traffic)
    return root


# ---------------------------------------------------------------- security

def security_entry(i):
    e = element(card("SecurityLvUpItem%d" % i, laid(0, 112), color=CARD_ALT, shadow=False, raycast=False), height=112)
    up = Node("UnlockedPanel", stretch())
    up.add(icon_tile("ImgIconUnlocked", at("l", (64, 64), (8, 8)), "#5B8DEF", "\uf132", size=32))
    up.add(pill("Lv", at("tl", (64, 22), (8, -84)), "#3070F6", "TxtCurLevel", "LV.1", size=TINY))
    up.add(label("TxtNameUnlocked", at("tl", (170, 26), (82, -8)), text="", size=20, color=INK, align="MiddleLeft"))
    speed = Node("Speed", at("tl", (110, 24), (82, -36)))
    speed.add(glyph("Icon", at("l", (22, 22)), "user", size=SMALL, color=BLUE))
    speed.add(label("TxtSpeedNum", stretch(26, 0, 0, 0), text="0/m", size=SMALL, color=INK, align="MiddleLeft"))
    up.add(speed)
    lv = Node("LevelGroup", at("bl", (200, 40), (82, 8)))
    lv.add(bar("ImgLevelPro", hband("t", 14, -2), fill=GREEN))
    lv.add(image("LevelPEffect", at("tl", (16, 16), (0, 1), pivot="c"), color=WHITE, radius=8, outline=GREEN,
                 outlineWidth=2.0, active=False))
    lv.add(label("TxtCurMinLevel", at("bl", (80, 20), (0, 0)), text="LV.1", size=TINY, color=INK_SOFT, align="MiddleLeft"))
    lv.add(label("TxtCurMaxLevel", at("br", (80, 20), (0, 0)), text="LV.10", size=TINY, color=INK_SOFT, align="MiddleRight"))
    up.add(lv)
    up.add(label("TxtUpgradeCondition", at("bl", (210, 40), (82, 8)), text="", size=TINY, color=RED, wrap=True,
                 align="MiddleLeft", active=False))
    build = Node("BuildGroup", at("bl", (200, 40), (82, 8)), active=False)
    build.add(glyph("ImgBuilding", at("l", (26, 26), (0, 6)), "wrench", size=22, color=SPEEDUP))
    build.add(bar("ImgBuildingPro", at("l", (170, 14), (30, 6)), fill=SPEEDUP))
    build.add(label("TxtLeftBuildTime", at("bl", (170, 18), (30, -2)), text="00:00:00", size=TINY, color=INK_SOFT,
                    align="MiddleLeft"))
    up.add(build)
    up.add(max_mark("ImgMaxLevel", at("r", (100, 40), (-14, 0))))
    e.add(up)
    lp = Node("LockedPanel", stretch(), active=False)
    lp.add(icon_tile("ImgIconLocked", at("l", (64, 64), (8, 8)), GREY, "\uf023", size=30))
    lp.add(label("TxtNameLocked", at("tl", (170, 26), (82, -8)), text="", size=20, color=INK, align="MiddleLeft"))
    bt = Node("BuildTime", at("tl", (160, 24), (82, -36)))
    bt.add(glyph("Icon", at("l", (22, 22)), "clock", size=SMALL, color=INK_SOFT))
    bt.add(label("TxtBuildTime", stretch(26, 0, 0, 0), text="", size=SMALL, color=INK_SOFT, align="MiddleLeft"))
    lp.add(bt)
    lp.add(label("TxtUnlockCondition", at("bl", (210, 40), (82, 8)), text="", size=TINY, color=RED, wrap=True,
                 align="MiddleLeft", active=False))
    e.add(lp)
    e.add(normal_btn("BtnUpgrade", at("r", (112, 64), (-8, 0)), key="设施升级", size=20))
    e.add(normal_btn("BtnSpeedUp", at("r", (112, 64), (-8, 0)), key="设施立即完成", size=18, color=SPEEDUP, active=False))
    unlock = button("BtnUnlock", at("r", (112, 64), (-8, 0)), accent=GREEN, active=False)
    unlock.children = []
    unlock.add(label("Text", hband("t", 28, -4, 4, 4), key="设施购买", size=20, color=WHITE))
    cost = Node("Cost", hband("b", 30, 4, 4, 4))
    cost.add(glyph("Icon", at("l", (24, 24), (4, 0)), "coin", size=20, color=GOLD))
    cost.add(label("TxtUnlockCost", stretch(28, 0, 0, 0), text="0", size=20, color=WHITE))
    unlock.add(cost)
    e.add(unlock)
    return e


def ui_popup_security():
    root, panel = panel_popup("UIPopup_Security", 460, 460, title_key="安检机标题")
    head = Node("Header", hband("t", 40, -72, 12, 12))
    lv = image("Count", at("l", (200, 40)), color=CARD_ALT, radius=12)
    lv.add(glyph("Icon", at("l", (28, 28), (8, 0)), "check", size=20, color=GREEN))
    lv.add(label("TxtLevelCount", stretch(40, 0, 6, 0), text="1/6", size=24, color=INK, align="MiddleLeft"))
    head.add(lv)
    fee = image("Fee", at("r", (200, 40)), color=CARD_ALT, radius=12)
    fee.add(glyph("Icon", at("l", (28, 28), (8, 0)), "coin", size=22, color=GOLD))
    fee.add(label("TxtTicketPriceNum", stretch(40, 0, 6, 0), text="0", size=24, color=INK, align="MiddleLeft"))
    head.add(fee)
    panel.add(head)
    sc = scroll("Scroll", stretch(8, 10, 8, 120), spacing=8, padding=(4, 4, 4, 4),
                content=[security_entry(i) for i in range(6)])
    panel.add(sc)
    return root


# ---------------------------------------------------------------- shops

def ui_popup_shop_build():
    root, panel = panel_popup("UIPopup_ShopBuild", 440, 440, title_name="TxtShopName")
    panel.add(icon_tile("ImgShopIcon", at("tl", (56, 56), (20, -80)), GOLD, "\uf07a", size=28))
    inc = image("Income", at("tl", (200, 44), (90, -86)), color=CARD_ALT, radius=14)
    inc.add(glyph("Icon", at("l", (30, 30), (8, 0)), "coin", size=24, color=GOLD))
    inc.add(label("TxtIncomeNum", stretch(42, 0, 8, 0), text="0/min", size=24, color=INK, align="MiddleLeft"))
    panel.add(inc)
    pic = image("Picture", hband("t", 150, -146, 20, 20), color=CARD_ALT, radius=16)
    pic.add(label("icon", stretch(), text="\uf07a", size=90, color="#F2A93B", fit=False, rich=False))
    anim = Node("GoBuildingAnim", stretch(), active=False)
    anim.add(label("Hammer", stretch(0, 30, 0, 0), text=GLYPH["wrench"], size=70, color=SPEEDUP, fit=False, rich=False))
    pic.add(anim)
    panel.add(pic)
    prog = Node("BuildProgress", hband("t", 44, -304, 30, 30), active=False)
    prog.add(bar("ImgBuildingPro", hband("t", 18, 0), fill=SPEEDUP))
    prog.add(label("TxtLeftTime", hband("b", 22, 0), text="00:00:00", size=SMALL, color=INK_SOFT))
    panel.add(prog)
    panel.add(normal_btn("BtnBuild", at("b", (220, 78), (0, 22)), key="设施建造", size=24))
    panel.add(normal_btn("BtnSpeedUp", at("b", (220, 78), (0, 22)), key="设施立即完成", size=22, color=SPEEDUP, active=False))
    return root


def goods_item(i):
    t = element(image("GoodsItem%d" % i, laid(62, 84), color=WHITE, radius=14, raycast=True, outline="#E3E7EE",
                      outlineWidth=2.0), width=62, height=84)
    t.comp("Toggle", isOn=(i == 0), graphic=ref("Selected"))
    t.add(image("Selected", stretch(-3, -3, -3, -3), color=[1, 0.8, 0.2, 0.35], radius=16))
    t.add(label("ImgIcon", hband("t", 44, -4), text="\uf0f4", size=30, color=GOLD, fit=False, rich=False))
    lv = pill("LevelGroup", at("b", (40, 20), (0, 10)), "#3070F6", "TxtLevel", "1", size=TINY)
    t.add(lv)
    t.add(glyph("ImgLocked", at("b", (26, 24), (0, 8)), "lock", size=20, color=INK_SOFT, active=False))
    t.add(glyph("ImgUpgradeDone", at("b", (26, 24), (0, 8)), "check", size=20, color=GREEN, active=False))
    t.add(marker("ImgUpgradeTips", pos=(-2, -2)))
    t.add(image("ImgBottomMark", hband("b", 6, 0, 10, 10), color="#D5D9E0", radius=3))
    return t


def ui_popup_shop_upgrade():
    root, panel = panel_popup("UIPopup_ShopUpgrade", 460, 460, title_name="TxtShopName")
    panel.add(icon_tile("ImgShopIcon", at("tl", (48, 48), (16, -74)), GOLD, "\uf07a", size=26))
    inc = image("Income", at("tl", (190, 40), (74, -78)), color=CARD_ALT, radius=14)
    inc.add(glyph("Icon", at("l", (28, 28), (8, 0)), "coin", size=22, color=GOLD))
    inc.add(label("TxtIncomeNum", stretch(40, 0, 8, 0), text="0/min", size=22, color=INK, align="MiddleLeft"))
    panel.add(inc)
    goods = hlist("GoodsListPanel", hband("t", 90, -126, 10, 10), spacing=8, control_h=False, expand_h=False)
    goods.comp("ToggleGroup", allowSwitchOff=False)
    for i in range(6):
        goods.add(goods_item(i))
    panel.add(goods)
    sel = card("SelGoods", hband("t", 116, -222, 12, 12), color=CARD_ALT, shadow=False, raycast=False)
    sel.add(label("ImgSelGoodsIcon", at("l", (70, 70), (8, 0)), text="\uf0f4", size=50, color=GOLD, fit=False, rich=False))
    sel.add(label("TxtSelGoodsName", at("tl", (200, 28), (86, -8)), text="", size=22, color=INK, align="MiddleLeft"))
    sel.add(label("TxtSelGoodsDes", at("tl", (200, 40), (86, -38)), text="", size=TINY, color=INK_SOFT, align="UpperLeft",
                  wrap=True))
    price = Node("Price", at("bl", (160, 28), (86, 8)))
    price.add(glyph("Icon", at("l", (24, 24)), "coin", size=20, color=GOLD))
    price.add(label("TxtSelGoodsPrice", stretch(28, 0, 0, 0), text="0", size=22, color=INK, align="MiddleLeft"))
    sel.add(price)
    sel.add(normal_btn("BtnUpgradeGoods", at("r", (120, 70), (-8, -4)), key="设施升级", size=20))
    sel.add(max_mark("ImgMaxLevel", at("r", (110, 40), (-10, 0))))
    panel.add(sel)
    cash = card("CashierPanel", hband("b", 100, 12, 12, 12), color=CARD_ALT, shadow=False, raycast=False)
    cash.add(icon_tile("Icon", at("l", (56, 56), (8, 0)), "#48CCD4", "\uf09d", size=26))
    cash.add(label("Name", at("tl", (180, 26), (74, -8)), key="收银台", size=20, color=INK, align="MiddleLeft"))
    ct = Node("Time", at("tl", (120, 24), (74, -36)))
    ct.add(glyph("Icon", at("l", (22, 22)), "clock", size=SMALL, color=INK_SOFT))
    ct.add(label("TxtCashierTime", stretch(26, 0, 0, 0), text="0s", size=SMALL, color=INK, align="MiddleLeft"))
    cash.add(ct)
    cash.add(bar("ImgCashierPro", at("bl", (190, 14), (74, 12)), fill="#48CCD4"))
    cash.add(normal_btn("BtnUpgradeCashier", at("r", (120, 70), (-8, -2)), key="设施升级", size=20))
    cash.add(max_mark("ImgCashierMaxLevel", at("r", (110, 40), (-10, 0))))
    panel.add(cash)
    return root


# ---------------------------------------------------------------- administration

def admin_entry(i):
    e = element(card("AdministrationItem%d" % i, laid(0, 150), radius=16), height=150)
    e.comp("Button")
    e.add(icon_tile("ImgIcon", at("l", (96, 96), (16, 0)), "#5B8DEF", "\uf207", size=50))
    # Name and description keep clear of the button column at the right (the card's width follows the window).
    e.add(label("TxtName", hband("t", 34, -14, 128, 16), text="", size=28, color="#3070F6", align="MiddleLeft"))
    e.add(label("TxtDes", hband("t", 54, -50, 128, 182), text="", size=18, color=INK_SOFT, align="UpperLeft", wrap=True))
    cond = Node("GoUnlockCondition", hband("b", 34, 6, 128, 16), active=False)  # no button beside it
    cond.add(label("Text", stretch(30, 0, 0, 0), text="", size=20, color=WHITE, align="MiddleLeft"))
    cond.add(glyph("Lock", at("l", (26, 26)), "lock", size=22, color="#FBEB4E"))
    e.add(cond)
    e.add(button("BtnBuild", at("r", (170, 70), (-16, -8)), accent=NORMAL_GREEN, active=False))
    b = e.child("BtnBuild")
    b.children = []
    b.add(label("Text", hband("t", 30, -4, 4, 4), key="设施建造", size=22, color=WHITE))
    c = Node("Cost", hband("b", 32, 4, 4, 4))
    c.add(label("ImgBuildCostIcon", at("l", (26, 26), (6, 0)), text=GLYPH["coin"], size=22, color=GOLD, fit=False,
                rich=False))
    c.add(label("TxtBuildCost", stretch(30, 0, 4, 0), text="0", size=24, color=WHITE))
    b.add(c)
    g = Node("GoBuilding", hband("b", 44, 4, 128, 182), active=False)
    g.add(bar("ImgBuildingPro", hband("t", 16, 0), fill=SPEEDUP))
    g.add(glyph("Icon", at("bl", (24, 24), (0, 0)), "clock", size=18, color=INK_SOFT))
    g.add(label("TxtBuildTime", hband("b", 24, 0, 28, 0), text="00:00:00", size=20, color=INK, align="MiddleLeft"))
    e.add(g)
    sp = button("BtnSpeedUp", at("r", (150, 70), (-16, -8)), accent=SPEEDUP, active=False)
    sp.children = []
    sp.add(label("Text", hband("t", 30, -4, 4, 4), key="设施立即完成", size=20, color=WHITE))
    c2 = Node("Cost", hband("b", 32, 4, 4, 4))
    c2.add(glyph("Icon", at("l", (26, 26), (6, 0)), "diamond", size=22, color=WHITE))
    c2.add(label("TxtAccelerateCost", stretch(30, 0, 4, 0), text="0", size=24, color=WHITE))
    sp.add(c2)
    e.add(sp)
    done = image("GoBuildDone", at("r", (150, 56), (-16, 0)), color="#E4F7E8", radius=28, active=False)
    done.add(glyph("Icon", at("l", (30, 30), (12, 0)), "check", size=24, color=GREEN))
    done.add(label("Text", stretch(40, 0, 10, 0), key="已建成", size=22, color=GREEN))
    e.add(done)
    return e


def view_root(form, title_key):
    root = Node(form, stretch()).comp("Canvas")
    root.comp(form)
    root.add(image("Bg", stretch(), color="#E8EEF8", raycast=True))
    head = image("Header", hband("t", 110, 0), color=TITLE_BAR)
    head.add(label("Title", stretch(104, 10, 104, 10), key=title_key, size=36, color=WHITE, min_size=16))
    root.add(head)
    root.comp("ViewPanel")
    return root


def centred_column(root, node, width, top, bottom=12, side=16):
    """Lays `node` out as the view's column: `width` wide where the window has room, the window's width
    less `side` on each edge where it has not, from `top` to `bottom`; the root's other children keep
    their own rectangles."""
    root.comp("HorizontalLayoutGroup", spacing=0.0, padding=[float(side), float(side), float(top), float(bottom)],
              childAlignment="UpperCenter", childControlWidth=True, childControlHeight=True,
              childForceExpandWidth=False, childForceExpandHeight=True)
    node.comp("LayoutElement", minWidth=0.0, preferredWidth=float(width))
    for c in root.children:
        if c is not node:
            element(c, ignore=True)


def ui_view_administration():
    root = view_root("UIView_Administration", "行政中心")
    sc = scroll("Scroll", stretch(16, 16, 16, 126), spacing=14, padding=(8, 8, 8, 16),
                content=[admin_entry(i) for i in range(11)])
    root.add(sc)
    root.add(button("BtnClose", at("tr", (72, 72), (-20, -19)), accent=RED, icon="close", icon_only=True, radius=36, size=32))
    centred_column(root, sc, 680, 126, 16)
    return root


# ---------------------------------------------------------------- station upgrade

def condition_row(name, icon, i):
    r = element(image("%s%d" % (name, i), laid(0, 64), color=CARD_ALT, radius=14), height=64)
    r.add(icon_tile("ImgIcon", at("l", (48, 48), (8, 0)), "#5B8DEF", icon, size=24))
    r.add(label("TxtName", at("tl", (226, 26), (66, -6)), text="", size=20, color=INK, align="MiddleLeft"))
    r.add(bar("ImgProgress", at("bl", (150, 16), (66, 10)), fill="#F7D619"))
    r.add(label("TxtProgress", at("bl", (70, 22), (222, 7)), text="0/0", size=SMALL, color=INK, align="MiddleLeft"))
    return r


def ui_view_transport_upgrade():
    root = view_root("UIView_TransportUpgrade", "客运站升级")
    body = Node("Body", stretch(16, 12, 16, 118))
    top = card("LevelCard", hband("t", 230, 0), radius=18)
    lvl = image("LevelBadge", at("tl", (120, 120), (20, -16)), color="#3070F6", radius=60, outline=WHITE, outlineWidth=4.0)
    lvl.add(label("Caption", hband("t", 30, -16), text="LV", size=22, color=WHITE))
    lvl.add(label("LevelTxt", stretch(6, 10, 6, 34), text="1", size=52, color=WHITE))
    top.add(lvl)
    track = scroll("LevelScroll", stretch(150, 76, 16, 16), vertical=False, spacing=0, padding=(0, 0, 0, 0))
    content = track.child("Viewport").child("Content")
    content.comps = [c for c in content.comps if c["type"] not in ("HorizontalLayoutGroup", "ContentSizeFitter")]
    content.rect = {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [2640.0, 0.0],
                    "anchoredPosition": [0.0, 0.0]}
    track.child("Viewport").child("Content").name = "LevelContent"
    track.comps[-1]["fields"]["content"] = ref("Viewport/LevelContent")
    sl = slider("LevelProgress", {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                                   "sizeDelta": [2520.0, 14.0], "anchoredPosition": [0.0, 10.0]}, fill="#3070F6")
    sl.child("HandleArea").active = False
    content.add(sl)
    for i in range(12):
        li = Node("LevelItem%d" % i, {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0.5, 0.5],
                                      "sizeDelta": [110.0, 130.0], "anchoredPosition": [210.0 * (i + 1), 0.0]})
        li.add(image("goRing", at("c", (70, 70), (0, 10)), color=[0, 0, 0, 0], radius=35, outline="#FFCD1F",
                     outlineWidth=5.0, active=False))
        li.add(image("outline", at("c", (54, 54), (0, 10)), color="#E1E3E9", radius=27, outline=WHITE, outlineWidth=3.0))
        li.add(label("txtLevel", at("b", (100, 24), (0, 4)), text="LV.%d" % (i + 1), size=SMALL, color=INK))
        rw = Node("Reward", at("t", (100, 28), (0, -2)))
        rw.add(label("rewardIcon", at("l", (26, 26), (10, 0)), text=GLYPH["diamond"], size=20, color=BLUE, fit=False,
                     rich=False))
        rw.add(label("txtRewardNum", stretch(38, 0, 0, 0), text="0", size=SMALL, color=INK, align="MiddleLeft"))
        li.add(rw)
        content.add(li)
    top.add(track)
    costs = Node("Costs", hband("b", 60, 12, 16, 192))
    cash = Node("CashCost", at("l", (130, 50), (0, 0)))
    cash.add(label("Icon", at("l", (34, 34), (0, 0)), text=GLYPH["coin"], size=28, color=GOLD, fit=False, rich=False))
    cash.add(label("Num", stretch(40, 0, 0, 0), text="0", size=28, color=INK, align="MiddleLeft"))
    costs.add(cash)
    other = hlist("OtherCost", at("l", (110, 50), (136, 0)), spacing=8, control_w=False, align="MiddleLeft")
    for i in range(3):
        oc = element(Node("Cost%d" % i, laid(110, 50)), width=110, height=50)
        oc.add(label("Icon", at("l", (30, 30), (0, 0)), text=GLYPH["diamond"], size=24, color=BLUE, fit=False, rich=False))
        oc.add(label("Num", stretch(36, 0, 0, 0), text="0", size=26, color=INK, align="MiddleLeft"))
        other.add(oc)
    costs.add(other)
    top.add(costs)
    up = button("BtnUpgrade", at("br", (160, 64), (-16, 12)), key="设施升级", accent=NORMAL_GREEN, size=26)
    up.add(image("GoLocked", stretch(), color="#9AA1AD", radius=14, active=False))
    up.child("GoLocked").add(glyph("Icon", at("l", (30, 30), (14, 0)), "lock", size=24, color=WHITE))
    up.child("GoLocked").add(label("Text", stretch(40, 4, 8, 4), key="设施升级", size=28, color=WHITE))
    up.add(image("GoOutline", stretch(-5, -5, -5, -5), color=[0, 0, 0, 0], radius=18, outline="#FFCD1F", outlineWidth=4.0,
                 active=False))
    top.add(up)
    top.add(max_mark("ImgMaxLevel", at("br", (160, 56), (-16, 16))))
    body.add(top)
    body.add(card("ConditionsCard", hband("t", 400, -242), radius=18))  # its height follows the rows shown
    body.add(label("TxtConditionsTitle", hband("t", 40, -248, 20, 20), text="", size=26, color="#3070F6", align="MiddleLeft"))
    lists = scroll("Conditions", stretch(12, 10, 12, 292), spacing=10, padding=(4, 4, 4, 4))
    inner = lists.child("Viewport").child("Content")
    city = vlist("CityGroup", laid(), spacing=8, fit=True, children=[vlist("CityContent", laid(), fit=True)])
    city.active = False
    inner.add(city)
    sec = vlist("SecurityGroup", laid(), spacing=8, fit=True)
    sec.add(element(label("Caption", laid(0, 34), key="安检机标题", size=24, color=INK, align="MiddleLeft"), height=34))
    sc = vlist("SecurityContent", laid(), spacing=8, fit=True)
    for i in range(6):
        sc.add(condition_row("securityItem", "\uf132", i))
    sec.add(sc)
    inner.add(sec)
    bg = vlist("BuildingGroup", laid(), spacing=8, fit=True)
    bg.add(element(label("Caption", laid(0, 34), key="交通建筑", size=24, color=INK, align="MiddleLeft"), height=34))
    bc = vlist("BuildingContent", laid(), spacing=8, fit=True)
    for i in range(3):
        row = condition_row("buildingItem", "\uf207", i)
        row.add(button("upgradeBtn", at("r", (100, 48), (-10, 0)), key="设施前往", accent=BLUE, size=22))
        done = glyph("fullLv", at("r", (48, 48), (-30, 0)), "check", size=32, color=GREEN, active=False)
        row.add(done)
        bc.add(row)
    bg.add(bc)
    inner.add(bg)
    body.add(lists)
    root.add(body)
    conf = Node("upgradePanel", stretch(), active=False)
    conf.add(image("Dim", stretch(), color=DIM, raycast=True).comp("Button"))
    cc = card("Card", at("c", (420, 360)), raycast=False)  # a tap anywhere reaches the dim
    cc.add(label("Title", hband("t", 50, -20), key="升级成功", size=34, color="#3070F6"))
    row = Node("Levels", hband("t", 90, -80))
    row.add(label("txtLevelLast", at("c", (120, 80), (-110, 0)), text="1", size=56, color=INK_SOFT))
    row.add(glyph("Arrow", at("c", (60, 60)), "arrow_up", size=40, color=GREEN))
    row.child("Arrow").rect = at("c", (60, 60))
    row.add(label("txtLevelNew", at("c", (120, 80), (110, 0)), text="2", size=64, color=GREEN))
    cc.add(row)
    rw = image("Reward", hband("t", 70, -186, 60, 60), color=CARD_ALT, radius=16)
    rw.add(label("Icon", at("l", (40, 40), (20, 0)), text=GLYPH["diamond"], size=34, color=BLUE, fit=False, rich=False))
    rw.add(label("txtRewardNum", stretch(70, 0, 10, 0), text="x0", size=36, color=INK))
    cc.add(rw)
    cc.add(label("txtCanClose", hband("b", 40, 20), key="点击关闭", size=22, color=INK_SOFT))
    conf.add(cc)
    root.add(conf)
    root.add(button("BtnClose", at("tr", (72, 72), (-20, -19)), accent=RED, icon="close", icon_only=True, radius=36, size=32))
    centred_column(root, body, 680, 118, 12)
    return root


# ---------------------------------------------------------------- rating

def ui_popup_rating():
    root, panel = panel_popup("UIPopup_Rating", 440, 320, title_key="给我们评分")
    panel.add(label("Ask", hband("t", 60, -76, 20, 20), key="喜欢这个游戏吗", size=24, color=INK, wrap=True))
    stars = hlist("stars", hband("t", 70, -144, 40, 40), spacing=8, control_w=False, control_h=False)
    for i in range(5):
        s = element(image("Star%d" % i, laid(64, 64), color=[0, 0, 0, 0], raycast=True), width=64, height=64)
        s.comp("Button")
        s.children = []
        s.add(label("Filled", stretch(), text=GLYPH["star"], size=54, color="#FFCD1F", fit=False, rich=False, active=False))
        s.add(label("Empty", stretch(), text=GLYPH["star"], size=54, color="#E1E3E9", fit=False, rich=False))
        stars.add(s)
    panel.add(stars)
    panel.add(button("rateBtn", at("b", (220, 70), (0, 22)), key="评分", accent=NORMAL_GREEN, interactable=False))
    return root


FORMS = [ui_popup_transport_building, ui_popup_parking_lot_upgrade, ui_popup_security, ui_popup_shop_build,
         ui_popup_shop_upgrade, ui_view_administration, ui_view_transport_upgrade, ui_popup_rating]
