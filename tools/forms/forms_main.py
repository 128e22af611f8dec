"""The main view, the currency bar, toasts, the loading view, settings and the start popups."""
from kit import *

CURRENCY_ICON = "UI/Images/CurrencyIcon/%d"
CAPTION_BG = [0.12, 0.14, 0.2, 0.78]
PILL_DARK = [0.1, 0.12, 0.18, 0.72]


def region(ax0, ay0, ax1, ay1, left=0, bottom=0, right=0, top=0):
    """A rectangle between anchors (fractions of the parent) with margins to them."""
    return {"anchorMin": [float(ax0), float(ay0)], "anchorMax": [float(ax1), float(ay1)], "pivot": [0.5, 0.5],
            "sizeDelta": [float(-(left + right)), float(-(bottom + top))],
            "anchoredPosition": [float((left - right) / 2), float((bottom - top) / 2)]}


def grid(name, rect, cell, corner="UpperLeft", align="UpperLeft", spacing=6, axis="Vertical"):
    node = Node(name, rect)
    node.comp("GridLayoutGroup", cellSize=[float(cell[0]), float(cell[1])], spacing=[float(spacing), float(spacing)],
              startCorner=corner, startAxis=axis, constraint="Flexible", childAlignment=align,
              padding=[0.0, 0.0, 0.0, 0.0])
    return node


def entry(name, icon, caption_key, accent=BLUE, active=True, size=64):
    """A cell of the side grids: a round button with its caption over its lower edge."""
    cell = Node(name, laid(84, 84), active=active)
    btn = image("Btn", at("t", (size, size), (0, 0)), color=accent, radius=size / 2, raycast=True, outline=WHITE,
                outlineWidth=3.0)
    btn.comp("Button")
    btn.comp("Grayscale", enabled=False)
    btn.add(glyph("Icon", stretch(0, 6, 0, 0), icon, size=30))
    btn.add(marker("RedPoint", pos=(0, 0)))
    cell.add(btn)
    cap = image("Caption", at("b", (84, 22), (0, 0)), color=CAPTION_BG, radius=11)
    cap.add(label("Text", stretch(4, 1, 4, 1), key=caption_key, size=16, color=WHITE, min_size=9))
    cell.add(cap)
    return cell


def countdown_pill(name, text_name, active=False, accent=GOLD):
    pill = image(name, at("b", (84, 22), (0, 0)), color=accent, radius=11, active=active)
    pill.add(label(text_name, stretch(4, 1, 4, 1), text="00:00", size=16, color=WHITE, min_size=9))
    return pill


def boost_slot(name, icon, caption_key, btn_name, time_name, text_name, accent):
    """A boost: its button, or while it runs a ring with the countdown in the same cell."""
    cell = Node(name, laid(84, 84))
    btn = entry(btn_name, icon, caption_key, accent=accent)
    btn.rect = stretch()
    cell.add(btn)
    running = Node(time_name, stretch(), active=False)
    ring_node = image("Ring", at("t", (64, 64), (0, 0)), color=[1, 1, 1, 0.9], radius=32, outline=accent, outlineWidth=4.0)
    ring_node.add(glyph("Icon", stretch(0, 6, 0, 0), icon, size=28, color=accent))
    running.add(ring_node)
    pill = image("Pill", at("b", (84, 22), (0, 0)), color=accent, radius=11)
    pill.add(label(text_name, stretch(4, 1, 4, 1), text="00:00", size=16, color=WHITE, min_size=9))
    running.add(pill)
    cell.add(running)
    return cell


def big_entry(name, icon, caption_key, accent, size=84):
    node = Node(name, laid(104, 104))
    btn = image("Btn", at("t", (size, size), (0, 0)), color=accent, radius=size / 2, raycast=True, outline=WHITE,
                outlineWidth=4.0)
    btn.comp("Button")
    btn.comp("Grayscale", enabled=False)
    btn.add(glyph("Icon", stretch(0, 8, 0, 0), icon, size=38))
    btn.add(marker("RedPoint", pos=(-2, -2)))
    node.add(btn)
    cap = image("Caption", at("b", (104, 26), (0, 0)), color=CAPTION_BG, radius=13)
    cap.add(label("Text", stretch(5, 1, 5, 1), key=caption_key, size=18, color=WHITE, min_size=9))
    node.add(cap)
    return node


def ui_view_main():
    root = view("UIView_Main")
    s = safe(root)
    left = grid("LeftBar", region(0, 0, 0.5, 1, 8, 118, 40, 122), (84, 84))
    left.add(entry("DoubleIncome", "bolt", "主界面双倍", accent=GOLD))
    left.children[-1].add(countdown_pill("DoubleIncomeTime", "TxtDoubleIncomeTime"))
    left.add(boost_slot("QueueTimeAdd", "hourglass", "主界面排队", "BtnQueueTimeAdd", "QueueTimeAddTime",
                        "TxtQueueTimeAddTime", GOLD))
    left.add(boost_slot("CustomerAdd", "users", "主界面客流", "BtnCustomerAdd", "CustomerAddTime", "TxtCustomerAddTime",
                        GOLD))
    left.add(entry("BtnGetMoney", "money", "主界面金币", accent=GREEN))
    left.add(entry("BtnExchange", "exchange", "主界面兑换", accent=GREEN))
    left.add(entry("BtnNewbie", "gift", "新手礼包", accent=RED, active=False))
    left.add(entry("BtnExplore", "compass", "主界面探索", accent=BLUE))
    left.add(entry("BtnDebug", "bug", "主界面调试", accent=GREY, active=False))
    s.add(left)

    right = grid("RightBar", region(0.5, 0, 1, 1, 40, 118, 8, 122), (84, 84), corner="UpperRight", align="UpperRight")
    right.add(entry("BtnLogin", "calendar", "主界面签到", accent=BLUE))
    right.add(entry("BtnDiamondBonus", "diamond", "主界面钻石", accent=BLUE))
    right.add(entry("BtnTurntable", "turntable", "主界面转盘", accent=BLUE))
    right.add(entry("BtnTask", "tasks", "主界面任务", accent=BLUE))
    right.add(entry("BtnMap", "map", "主界面地图", accent=BLUE))
    s.add(right)

    bottom = hlist("BottomBar", hband("b", 108, 6), spacing=14, align="LowerCenter", control_h=False, expand_h=False)
    bottom.add(big_entry("BtnAdministration", "building", "主界面管理处", GREEN))
    bottom.add(big_entry("BtnManager", "user", "主界面经理", BLUE))
    bottom.add(big_entry("BtnShop", "shop", "主界面商店", GOLD))
    s.add(bottom)

    repair = button("BtnRepair", at("b", (168, 50), (0, 122)), key="主界面维修", accent=RED, icon="wrench", size=22,
                    radius=25, active=False)
    s.add(repair)
    root.add(image("TouchBlock", stretch(), color=[0, 0, 0, 0], raycast=True, active=False))
    return root


def chip(name, icon_id, text_name, plus=None):
    """A currency in the bar: a white pill with the icon and the amount (and a "+" button)."""
    node = element(image(name, laid(), color=[1, 1, 1, 0.94], radius=20, outline=[0.85, 0.88, 0.93, 1], outlineWidth=1.5),
                   height=40, flex_w=1)
    node.add(image("Icon", at("l", (34, 34), (4, 0)), sprite=CURRENCY_ICON % icon_id))
    right = 40 if plus else 10
    node.add(label(text_name, stretch(42, 2, right, 2), text="0", size=24, color=INK, align="MiddleLeft", min_size=12))
    if plus:
        node.add(button(plus, at("r", (34, 34), (-3, 0)), accent=GREEN, icon="plus", icon_only=True, radius=17, size=18))
    return node


def ui_top_top_currency():
    root = top("UITop_TopCurrency")
    s = safe(root)
    panel = Node("TopPanel", hband("t", 112, -6, left=8, right=8))
    row1 = hlist("Row1", hband("t", 48, 0), spacing=8, control_w=True, control_h=True, expand_h=False, align="MiddleLeft")
    lvl = element(button("BtnLevel", laid(), accent=TITLE_BAR, radius=22, icon="star", size=20), width=92, height=46)
    lvl.child("Text").comps[0]["fields"].update(text="1")
    lvl.child("Text").name = "TxtLevel"
    lvl.add(marker("UpgradeTips", pos=(2, 2)))
    lvl.add(glyph("Tip", at("tl", (22, 22), (-4, 4)), "arrow_up", size=18, color=GREEN, active=False))
    row1.add(lvl)
    row1.add(chip("Coin", 1, "TxtMoneyNum"))
    row1.add(chip("Diamond", 2, "TxtDiamondNum", plus="BtnDiamondAdd"))
    row1.add(element(button("BtnSetting", laid(), accent=GREY, icon="gear", icon_only=True, radius=23, size=24),
                     width=46, height=46))
    panel.add(row1)
    row2 = hlist("Row2", hband("t", 44, -56), spacing=8, control_w=True, control_h=True, expand_h=False)
    row2.add(chip("LandResearch", 3, "TxtLandResearchNum"))
    row2.add(chip("MaritimeResearch", 4, "TxtMaritimeResearchNum"))
    row2.add(chip("AirfreightResearch", 5, "TxtAirfreightResearchNum"))
    panel.add(row2)
    s.add(panel)
    root.add(Node("FlyRoot", stretch()))
    return root


def ui_top_toast():
    root = top("UITop_Toast")
    tip = image("Tip", at("c", (440, 60)), color=PILL_DARK, radius=30)
    tip.add(label("Text", stretch(18, 4, 18, 4), text="", size=24, color=WHITE, min_size=12))
    pool = Node("Pool", stretch())
    pool.comp("ToastPool", template=tip.to_json())
    safe(root).add(pool)
    return root


def ui_view_loading():
    root = view("UIView_Loading", background="#5B8DEF")
    s = safe(root)
    logo = image("Logo", at("c", (380, 180), (0, 120)), color=WHITE, radius=36)
    logo.add(glyph("Icon", at("l", (120, 120), (30, 0)), "bus", size=84, color=TITLE_BAR))
    for i, name in enumerate(["Terminus", "客运站大亨", "客運站大亨"]):
        logo.add(label("Name%d" % (i + 1), stretch(150, 20, 20, 20), text=name, size=48, color=INK, active=i == 0))
    s.add(logo)
    s.add(bar("Progress", at("b", (420, 30), (0, 200)), amount=0.0))
    s.add(label("TxtTip", at("b", (440, 40), (0, 150)), text="Game loading...", size=26, color=WHITE))
    s.add(label("TxtVersion", at("b", (440, 30), (0, 40)), text="", size=20, color=WHITE))
    return root


def setting_row(name, offset, key, height=46):
    row = image(name, hband("t", height, offset), color=CARD_ALT, radius=12)
    if key:
        row.add(label("Text", stretch(14, 2, 220, 2), key=key, size=22, color=INK, align="MiddleLeft"))
    return row


def switch_button(name, rect):
    """A two-state button: "On" (green) and "Off" (grey) looks."""
    btn = image(name, rect, color=[1, 1, 1, 0], radius=16, raycast=True)
    btn.comp("Button")
    on = image("On", stretch(), color=GREEN, radius=16)
    on.add(label("Text", stretch(6, 2, 6, 2), key="设置开", size=20, color=WHITE))
    off = image("Off", stretch(), color=GREY, radius=16, active=False)
    off.add(label("Text", stretch(6, 2, 6, 2), key="设置关", size=20, color=WHITE))
    btn.add(on, off)
    return btn


def slider_row(name, offset, key, value_name, height=46):
    row = setting_row(name, offset, key, height)
    row.add(slider("Slider", at("r", (132, 24), (-82, 0)), min_value=0, max_value=100, value=100, whole=True))
    row.add(label(value_name, at("r", (56, 36), (-6, 0)), text="100%", size=20, color=INK_SOFT))
    return row


def half_row(name, rect, key, control):
    row = image(name, rect, color=CARD_ALT, radius=12)
    row.add(label("Text", stretch(12, 2, 96, 2), key=key, size=22, color=INK, align="MiddleLeft"))
    row.add(control)
    return row


def half_rows(offset, height, left, right):
    """Two half-width rows side by side, each (name, text key, control), their top at `offset`."""
    (ln, lk, lc), (rn, rk, rc) = left, right
    return [half_row(ln, region(0, 1, 0.5, 1, 0, offset - height, 4, -offset), lk, lc),
            half_row(rn, region(0.5, 1, 1, 1, 4, offset - height, 0, -offset), rk, rc)]


def ui_popup_setting():
    root = popup("UIPopup_Setting", 440, POPUP_MAX, title_key="设置")
    b = body(root)
    row_h, pitch = 42, 46

    def switch(name):
        return switch_button(name, at("r", (80, 34), (-6, 0)))

    b.add(*half_rows(0, row_h, ("Music", "音乐", switch("BtnMusic")), ("Sound", "音效", switch("BtnSound"))))
    b.add(slider_row("MusicVolume", -pitch, "音乐音量", "TxtValue", row_h))
    b.add(slider_row("SoundVolume", -2 * pitch, "音效音量", "TxtValue", row_h))
    scale = setting_row("UiScale", -3 * pitch, "界面大小", row_h)
    scale.add(slider("Slider", at("r", (132, 24), (-82, 0)), min_value=75, max_value=200, value=100, whole=True))
    scale.add(label("TxtValue", at("r", (56, 36), (-6, 0)), text="100%", size=20, color=INK_SOFT))
    b.add(scale)
    b.add(*half_rows(-4 * pitch, row_h, ("Fullscreen", "全屏", switch("BtnFullscreen")),
                     ("Notation", "数字格式", button("BtnNotation", at("r", (86, 34), (-6, 0)), text="12.3K", accent=BLUE,
                                                   size=18, radius=16))))
    # Our additions for accessibility: the colour-blind-safe palette and reduced motion.
    b.add(*half_rows(-6 * pitch, row_h, ("ColorBlind", "色盲模式", switch("BtnColorBlind")),
                     ("ReducedMotion", "减少动画", switch("BtnReducedMotion"))))
    lang = setting_row("Language", -5 * pitch, "语言", row_h)
    lbtn = image("BtnLanguage", at("r", (150, 34), (-8, 0)), color=BLUE, radius=16, raycast=True)
    lbtn.comp("Button")
    lbtn.add(label("TxtCurLanguage", stretch(8, 2, 30, 2), text="English", size=20, color=WHITE))
    lbtn.add(glyph("LanguageHide", at("r", (26, 26), (-6, 0)), "chevron_down", size=16))
    lbtn.add(glyph("LanguageShow", at("r", (26, 26), (-6, 0)), "chevron_up", size=16, active=False))
    lang.add(lbtn)
    b.add(lang)
    b.add(label("TxtVersion", at("bl", (150, 30), (0, 0)), text="", size=18, color=INK_SOFT, align="MiddleLeft"))
    # Our additions: the play statistics, and skipping the tutorial for players who know the game.
    b.add(button("BtnStatistics", at("br", (116, 30), (-122, 0)), key="统计", accent=BLUE, size=17, radius=15))
    b.add(button("BtnSkipTutorial", at("br", (116, 30), (0, 0)), key="跳过教程", accent=GREY, size=17, radius=15))
    # The language list opens over the rows above the language button.
    langs = image("Languages", at("tr", (170, 152), (-8, -5 * pitch + 152 + 2)), color=WHITE, radius=12, raycast=True,
                  outline=[0.8, 0.83, 0.9, 1], outlineWidth=2.0, active=False)
    rows = vlist("Rows", stretch(4, 4, 4, 4), spacing=4, control_h=True)
    row = element(image("Row", laid(), color=CARD_ALT, radius=10, raycast=True), height=44)
    row.comp("Button")
    row.add(label("LanguageName", stretch(10, 2, 34, 2), text="English", size=20, color=INK))
    row.add(glyph("Select", at("r", (26, 26), (-6, 0)), "check", size=18, color=GREEN, active=False))
    rows.comp("ChildTemplate", template=row.to_json())
    langs.add(rows)
    b.add(langs)
    return root


def ui_popup_offline_time():
    root = popup("UIPopup_OfflineTime", 440, 456, title_key="离线收益")
    b = body(root)
    b.add(label("TxtTime", hband("t", 34, 0), key="离线时间", size=BODY_SIZE, color=INK_SOFT))
    well = image("RewardWell", hband("t", 96, -40), color=CARD_ALT, radius=14)
    well.add(image("Icon", at("l", (60, 60), (24, 0)), sprite=CURRENCY_ICON % 1))
    well.add(label("TxtReward", stretch(96, 10, 16, 10), text="0", size=44, color=INK, align="MiddleLeft"))
    maxpill = image("Max", at("tr", (110, 26), (-6, 13)), color=RED, radius=13)
    maxpill.add(label("TxtMax", stretch(6, 1, 6, 1), text="2h MAX", size=16, color=WHITE))
    well.add(maxpill)
    b.add(well)
    offer = image("ManagerOffer", hband("t", 66, -146), color=[1.0, 0.96, 0.88, 1], radius=14)
    offer.add(glyph("Icon", at("l", (44, 44), (10, 0)), "user", size=30, color=GOLD))
    offer.add(label("TxtManager", stretch(60, 4, 126, 4), key="离线经理描述1", size=19, color=INK, align="MiddleLeft",
                    wrap=True))
    offer.add(button("BtnManager", at("r", (110, 44), (-10, 0)), key="离线经理购买", accent=GOLD, size=20))
    b.add(offer)
    video = button("BtnVideo", at("b", (194, 62), (-101, 80)), text="x2", accent=GOLD, icon="video", size=26)
    b.add(video)
    dia = button("BtnDiamond", at("b", (194, 62), (101, 80)), text="x3", accent=BLUE, size=24)
    dia.child("Text").rect = stretch(8, 4, 92, 4)
    price = image("Price", at("r", (84, 42), (-6, 0)), color=[0.1, 0.2, 0.45, 0.35], radius=12)
    price.add(image("Gem", at("l", (26, 26), (6, 0)), sprite=CURRENCY_ICON % 2))
    price.add(label("TxtPrice", stretch(34, 2, 6, 2), text="50", size=20, color=WHITE))
    dia.add(price)
    b.add(dia)
    b.add(button("BtnCollect", at("b", (396, 62), (0, 6)), key="领取", accent=GREEN))
    root.add(image("InputBlock", stretch(), color=[0, 0, 0, 0], raycast=True, active=False))
    return root


def map_item(i):
    node = element(image("Map%d" % i, laid(), color=CARD_ALT, radius=14), height=96)
    icon = image("Icon", at("l", (76, 76), (10, 0)), color=[0.36, 0.55, 0.94, 1], radius=12)
    icon.add(glyph("Glyph", stretch(), "map", size=40))
    node.add(icon)
    node.add(label("TxtName", stretch(100, 48, 12, 8), key="地图%d" % i, size=24, color=INK, align="MiddleLeft"))
    node.add(label("TxtIncome", stretch(100, 8, 12, 48), text="", size=22, color=GREEN, align="MiddleLeft"))
    locked = image("Locked", stretch(), color=[0.2, 0.22, 0.28, 0.55], radius=14)
    locked.add(glyph("Lock", at("r", (40, 40), (-16, 0)), "lock", size=30))
    node.add(locked)
    return node


def ui_popup_map():
    root = popup("UIPopup_Map", 440, 420, title_key="地图")
    b = body(root)
    items = vlist("MapRoot", stretch(), spacing=10, control_h=True)
    for i in (1, 2, 3):
        items.add(map_item(i))
    b.add(items)
    return root


def ui_popup_debug():
    root = popup("UIPopup_Debug", 440, 456, title="Debug")
    b = body(root)
    dd = image("CurrencyDropdown", at("tl", (200, 44), (0, 0)), color=CARD_ALT, radius=10, raycast=True)
    dd.add(label("Label", stretch(10, 2, 10, 2), text="", size=20, color=INK, align="MiddleLeft"))
    dd.comp("Dropdown", captionText=ref("Label"), itemHeight=40.0, fontSize=20)
    b.add(dd)
    field = image("CurrencyInput", at("tr", (196, 44), (0, 0)), color=CARD_ALT, radius=10, raycast=True)
    field.add(label("Text", stretch(10, 2, 10, 2), text="", size=20, color=INK, align="MiddleLeft", fit=False))
    field.comp("InputField", textComponent=ref("Text"), text="100000000")
    b.add(field)
    g = grid("Buttons", stretch(0, 40, 0, 54), (196, 44), axis="Horizontal", spacing=8)
    for name, text, accent in [("BtnAdd", "Add", GREEN), ("BtnSub", "Subtract", GOLD), ("BtnClear", "Clear", RED),
                               ("BtnMoney", "+1M coins", GREEN), ("BtnDiamond", "+1000 diamonds", BLUE),
                               ("BtnUnlock3", "Unlock 3", BLUE), ("BtnUnlock4", "Unlock 4", BLUE),
                               ("BtnMapGraph", "Map graph 1", BLUE), ("BtnSaveOn", "Save on", GREEN),
                               ("BtnSaveOff", "Save off", GREY), ("BtnClearSave", "Clear save", RED)]:
        g.add(button(name, laid(196, 44), text=text, accent=accent, size=20, radius=12))
    b.add(g)
    return root


def ui_popup_confirm():
    root = popup("UIPopup_Confirm", 440, 340, title_key="提示")
    b = body(root)
    b.add(label("TxtContent", hband("t", 90, -6), text="", size=BODY_SIZE, color=INK, wrap=True))
    two = Node("Two", hband("t", 110, -4), active=False)
    two.add(label("TxtContent1", hband("t", 40, 0), text="", size=BODY_SIZE, color=INK))
    price = image("Price", at("t", (200, 44), (0, -50)), color=CARD_ALT, radius=12)
    price.add(image("Icon", at("l", (32, 32), (8, 0)), sprite=CURRENCY_ICON % 2))
    price.add(label("TxtPrice", stretch(46, 2, 10, 2), text="", size=24, color=INK))
    two.add(price)
    two.add(label("TxtContent2", hband("b", 24, -6), text="", size=SMALL_SIZE, color=INK_SOFT))
    b.add(two)
    b.add(button("BtnCancel", at("b", (190, 62), (-101, 6)), key="取消", accent=GREY))
    b.add(button("BtnConfirm", at("b", (190, 62), (101, 6)), key="确定", accent=GREEN))
    return root


FORMS = [ui_view_main, ui_top_top_currency, ui_top_toast, ui_view_loading, ui_popup_setting, ui_popup_offline_time,
         ui_popup_map, ui_popup_debug, ui_popup_confirm]
