"""Boosts, daily rewards, the store, the newbie pack, exploration and the ad-ticket popup."""
from kit import *

# Pictograms beyond the kit's set (Font Awesome 4.7).
SHIP = "\uf21a"
PLANE = "\uf072"
TRUCK = "\uf0d1"
CARET_DOWN = "\uf0d7"
PURPLE = "#8E6CE0"
TEAL = "#2DB3A0"


def badge(name, rect, icon="coin", color=GOLD, size=30, text=None, text_size=SMALL_SIZE, active=True):
    """A currency badge: a round disc with a pictogram ("Glyph"); with `text`, an amount ("Text") under it.
    The code sets the disc's colour and the pictogram by currency."""
    w = rect["sizeDelta"][0]
    node = image(name, rect, color=color, radius=w / 2, active=active)
    node.add(label("Glyph", stretch(), text=GLYPH.get(icon, icon), size=size, color=WHITE, fit=False, rich=False))
    if text is not None:
        node.add(label("Text", at("b", (w + 70, 30), (0, -4), pivot="t"), text=text, size=text_size, color=INK))
    return node


def grayable(btn):
    """Adds the "Gray" look the code and the ad service switch on when the button cannot be used."""
    btn.add(image("Gray", stretch(), color=[0.55, 0.57, 0.62, 0.8], radius=14, active=False))
    return btn


def oneline(node):
    """A label that stays on one line and shrinks to fit."""
    node.comps[-1]["fields"]["wrap"] = False
    return node


def video_button(name, rect, key="看视频", accent=GOLD, size=BUTTON_SIZE):
    return grayable(button(name, rect, key=key, accent=accent, icon="video", size=size))


def goods_row(name, rect, count=4, size=64):
    """A row of goods badges (filled by the code: one shown per goods row)."""
    row = hlist(name, rect, spacing=34, align="MiddleCenter", control_h=False, expand_h=False)
    for i in range(count):
        row.add(element(badge("Goods%d" % i, at("c", (size, size)), size=int(size * 0.5), text="x0", active=i == 0),
                        width=size, height=size))
    return row


# ---------------------------------------------------------------- boosts

def ui_popup_double_income():
    root = popup("UIPopup_DoubleIncome", 440, 450, title_key="双倍收益")
    b = body(root)
    b.add(badge("Icon", at("t", (96, 96), (0, -6)), icon="bolt", color=GOLD, size=52))
    b.add(label("txtMaxTimeTip", hband("t", 34, -112), key="双倍收益描述2", size=BODY_SIZE, color=INK_SOFT))
    b.add(slider("timeProgress", hband("t", 26, -160, left=30, right=30), fill=GOLD).comp("CanvasGroup", interactable=False))
    b.add(label("txtTime", hband("t", 56, -196), text="00:00:00", size=44, color=INK))
    b.add(video_button("videoBtn", at("b", (300, 70), (0, 8)), key="双倍收益按钮"))
    return root


def boost_popup(form, title_key, desc_key, icon, color):
    root = popup(form, 420, 440, title_key=title_key)
    b = body(root)
    b.add(badge("Icon", at("t", (100, 100), (0, -6)), icon=icon, color=color, size=54))
    b.add(label("txtDesc", hband("t", 70, -114, left=10, right=10), key=desc_key, size=BODY_SIZE, color=INK_SOFT, wrap=True))
    b.add(label("txtTime", hband("t", 44, -190), text="", size=32, color=INK))
    b.add(video_button("videoBtn", at("b", (280, 70), (0, 8))))
    return root


def ui_popup_queue_time_add():
    return boost_popup("UIPopup_QueueTimeAdd", "排队加速", "排队加速描述", "clock", TEAL)


def ui_popup_customer_add():
    return boost_popup("UIPopup_CustomerAdd", "客流加倍", "客流加倍描述", "users", PURPLE)


def ui_popup_skip_video():
    root = popup("UIPopup_SkipVideo", 420, 400, title_key="广告券")
    b = body(root)
    b.add(badge("Icon", at("t", (100, 100), (0, -6)), icon="ticket", color=TEAL, size=52))
    b.add(label("txtDesc", hband("t", 40, -116), key="使用广告券描述", size=BODY_SIZE, color=INK_SOFT))
    b.add(label("txtVideoTicketsNum", hband("t", 50, -160), text="0", size=40, color=INK))
    b.add(button("useBtn", at("b", (172, 70), (-94, 8)), key="使用广告券", accent=GREEN, icon="ticket"))
    b.add(video_button("OnlyVideoBtn", at("b", (172, 70), (94, 8))))
    return root


# ---------------------------------------------------------------- daily rewards

def login_item(i):
    """Days 1-6 are small tiles; day 7 is twice as wide. Tiles sit in a grid of four columns."""
    w, h = (98, 124) if i < 6 else (206, 124)
    col, row = (i % 4, i // 4) if i < 6 else (2, 1)
    x = -162 + col * 108 + (w - 98) / 2
    y = -row * 134
    node = Node("LoginItem%d" % i, at("t", (w, h), (x, y)))
    node.add(image("goLight", stretch(-5, -5, -5, -5), color=GOLD, radius=18, active=False))
    node.add(image("Face", stretch(), color=CARD_ALT, radius=14))
    node.add(oneline(label("txtDay", hband("t", 26, -3), text="", size=20, color=INK)))
    rewards = hlist("rewards", hband("c", 34, 14), spacing=14, control_h=False, expand_h=False)
    for r in range(4 if i == 6 else 2):
        badge_ = badge("Reward%d" % r, at("c", (34, 34)), size=18, active=r == 0)
        badge_.add(oneline(label("Text", at("b", (46, 20), (0, -2), pivot="t"), text="x0", size=16, color=INK)))
        rewards.add(element(badge_, width=34, height=34))
    node.add(rewards)
    node.add(label("txtRewardName", hband("b", 30, 2, left=3, right=3), text="", size=13, color=INK_SOFT))
    mask = image("goClaimedMask", stretch(), color=[0.2, 0.24, 0.3, 0.55], radius=14, active=False)
    mask.add(glyph("Check", at("c", (60, 60)), "check", size=44, color=WHITE))
    node.add(mask)
    return node


def ui_popup_login():
    root = popup("UIPopup_Login", 452, 430, title_key="每日登录")
    b = body(root)
    grid = Node("loginRoot", hband("t", 258, -2))
    for i in range(7):
        grid.add(login_item(i))
    b.add(grid)
    b.add(grayable(button("claimBtn", at("b", (190, 66), (-102, 0)), key="领取", accent=GREEN)))
    b.add(video_button("videoBtn", at("b", (190, 66), (102, 0)), key="双倍领取"))
    return root


def ui_popup_turntable():
    root = popup("UIPopup_Turntable", 452, 460, title_key="幸运转盘")
    b = body(root)
    panel = Node("goTurntablePanel", stretch())
    wheel = image("turntable", at("t", (232, 232), (0, -4)), color=GOLD, radius=116)
    wheel.add(image("Face", stretch(8, 8, 8, 8), color=CARD, radius=108))
    rewards = Node("rewards", stretch())
    colors = [GOLD, BLUE, TEAL, GOLD, BLUE, TEAL]
    for i in range(6):
        item = Node("Reward%d" % i, at("c", (64, 64)))
        item.add(badge("Icon", at("c", (44, 44), (0, 6)), color=colors[i], size=22))
        item.add(oneline(label("Text", at("c", (80, 22), (0, -27)), text="x0", size=17, color=INK)))
        rewards.add(item)
    wheel.add(rewards)
    wheel.add(image("Hub", at("c", (34, 34)), color=RED, radius=17, outline=WHITE, outlineWidth=3.0))
    panel.add(wheel)
    panel.add(label("Pointer", at("t", (44, 60), (0, 16)), text=CARET_DOWN, size=48, color=RED, fit=False, rich=False))
    panel.add(oneline(label("txtTimes", hband("b", 28, 80), text="", size=SMALL_SIZE, color=INK_SOFT)))
    spin = grayable(button("videoBtn", at("b", (260, 68), (0, 6)), key="转动", accent=GREEN, icon="turntable"))
    spin.add(badge("goVideoIcon", at("tr", (34, 34), (8, 8)), icon="video", color=GOLD, size=18, active=False))
    panel.add(spin)
    b.add(panel)
    reward = Node("goRewardPanel", stretch(), active=False)
    reward.add(label("Title", hband("t", 40, -10), key="恭喜获得", size=30, color=INK))
    reward.add(badge("imgRewardType", at("c", (130, 130), (0, 40)), size=66))
    reward.add(label("txtRewardNum", hband("c", 56, -64), text="x0", size=44, color=INK))
    reward.add(button("claimBtn", at("b", (190, 66), (-102, 6)), key="领取", accent=GREEN))
    reward.add(video_button("doubleBtn", at("b", (190, 66), (102, 6)), key="双倍领取"))
    b.add(reward)
    return root


def video_diamond_item(i):
    node = card("VideoDiamondItem%d" % i, at("c", (96, 104)), color=CARD_ALT, shadow=False, radius=14)
    have = Node("goHaveDiamond", stretch())
    have.add(image("goHaveDiamondNotAd", stretch(), color=CARD_ALT, radius=14))
    have.add(image("goHaveDiamondAd", stretch(), color="#FFE7B8", radius=14, outline=GOLD, outlineWidth=3.0, active=False))
    have.add(badge("Icon", at("c", (48, 48), (0, 14)), icon="diamond", color=BLUE, size=26))
    have.add(label("txtDiamondNum", hband("b", 28, 4), text="+0", size=22, color=INK))
    node.add(have)
    none = Node("goNoDiamond", stretch(), active=False)
    none.add(image("goNoDiamondNotAd", stretch(), color=CARD_ALT, radius=14))
    none.add(image("goNoDiamondAd", stretch(), color="#E4F4E8", radius=14, outline=GREEN, outlineWidth=3.0, active=False))
    none.add(glyph("Icon", at("c", (48, 48), (0, 14)), "video", size=30, color=GREY))
    none.add(label("Num", hband("b", 28, 4), text="#%d" % (i + 1), size=20, color=INK_SOFT))
    node.add(none)
    return node


def ui_popup_diamond_bonus():
    root = popup("UIPopup_DiamondBonus", 452, 440, title_key="钻石奖励")
    b = body(root)
    b.add(label("txtDesc", hband("t", 36, 0), key="钻石奖励描述", size=SMALL_SIZE, color=INK_SOFT))
    grid = Node("diamondContent", hband("t", 218, -42)).comp(
        "GridLayoutGroup", cellSize=[96.0, 104.0], spacing=[8.0, 10.0], childAlignment="UpperCenter", constraint="FixedColumnCount",
        constraintCount=4)
    for i in range(7):
        grid.add(video_diamond_item(i))
    b.add(grid)
    b.add(grayable(button("btnClaimAll", at("b", (280, 64), (0, 2)), key="全部领取", accent=GOLD, icon="diamond")))
    done = image("goClaimAllIcon", at("b", (280, 64), (0, 2)), color=CARD_ALT, radius=14, active=False)
    done.add(glyph("Check", at("l", (40, 40), (14, 0)), "check", size=28, color=GREEN))
    done.add(label("Text", stretch(50, 4, 10, 4), key="今日已领完", size=BUTTON_SIZE, color=INK_SOFT))
    b.add(done)
    return root


def ui_popup_get_money():
    root = popup("UIPopup_GetMoney", 440, 460, title_key="获取金币")
    b = body(root)
    money = Node("getMoneyPanel", at("t", (400, 190), (0, 0)))
    well = image("Well", hband("t", 100, 0), color=CARD_ALT, radius=14)
    well.add(badge("Icon", at("l", (70, 70), (16, 0)), icon="coin", color=GOLD, size=38))
    well.add(label("txtRewardNum", stretch(100, 8, 16, 8), text="+0", size=44, color=INK, align="MiddleLeft"))
    money.add(well)
    money.add(video_button("videoBtn", at("b", (280, 70), (0, 0)), key="免费领取"))
    b.add(money)
    offer = card("goAdFreePanel", hband("b", 150, 0), color="#FFF4DF", shadow=False, radius=14)
    offer.add(badge("Icon", at("l", (70, 70), (14, 14)), icon="ban", color=RED, size=36) if "ban" in GLYPH else
              badge("Icon", at("l", (70, 70), (14, 14)), icon="\uf05e", color=RED, size=36))
    offer.add(label("txtName", hband("t", 34, -8, left=96, right=10), key="免广告特权", size=BODY_SIZE, color=INK, align="MiddleLeft"))
    offer.add(label("txtDesc", hband("t", 46, -42, left=96, right=10), key="免广告特权描述", size=17, color=INK_SOFT, align="UpperLeft",
                    wrap=True))
    buy = button("buyBtn", at("b", (210, 50), (0, 8)), text="x0", accent=BLUE, icon="diamond", size=24)
    buy.add(image("Gray", stretch(), color=[0.6, 0.62, 0.66, 0.75], radius=14, active=False))
    offer.add(buy)
    b.add(offer)
    root.add(image("goMask", stretch(), color=[0, 0, 0, 0], raycast=True, active=False))
    return root


def ui_popup_exchange_money():
    root = popup("UIPopup_ExchangeMoney", 440, 400, title_key="兑换金币")
    b = body(root)
    row = image("Row", hband("t", 130, -10), color=CARD_ALT, radius=14)
    row.add(badge("DiamondIcon", at("l", (64, 64), (16, 12)), icon="diamond", color=BLUE, size=32))
    row.add(oneline(label("txtDiamondNum", at("l", (84, 40), (88, 12)), text="0", size=32, color=INK, align="MiddleLeft")))
    row.add(glyph("Arrow", at("l", (50, 50), (177, 12)), "exchange", size=34, color=INK_SOFT))
    row.add(badge("CoinIcon", at("l", (64, 64), (232, 12)), icon="coin", color=GOLD, size=32))
    row.add(oneline(label("txtCoinNum", at("l", (100, 40), (302, 12)), text="0", size=32, color=INK, align="MiddleLeft")))
    row.add(label("Hint", hband("b", 30, 6), key="兑换描述", size=18, color=INK_SOFT))
    b.add(row)
    btn = button("exchangeBtn", at("b", (280, 74), (0, 8)), key="兑换金币", accent=BLUE, icon="exchange")
    btn.add(image("Gray", stretch(), color=[0.6, 0.62, 0.66, 0.75], radius=14, active=False))
    b.add(btn)
    price = Node("Price", hband("b", 40, 96))
    price.add(badge("Icon", at("c", (36, 36), (-40, 0)), icon="diamond", color=BLUE, size=18))
    price.add(oneline(label("txtPrice", at("c", (80, 36), (26, 0)), text="x0", size=26, color=INK, align="MiddleLeft")))
    b.add(price)
    return root


# ---------------------------------------------------------------- store

def buy_button(name="BtnBuy", rect=None, accent=GREEN):
    btn = button(name, rect or at("br", (150, 56), (-12, 12)), text="", accent=accent, icon="diamond", size=24)
    btn.add(image("Gray", stretch(), color=[0.55, 0.57, 0.62, 0.8], radius=14, active=False))
    return btn


def entry_frame(name, height, accent=CARD):
    node = card(name, at("c", (0, height)), color=accent)
    element(node, height=height)
    node.add(image("Icon", at("tl", (84, 84), (14, -14)), color=GOLD, radius=42).add(
        label("Glyph", stretch(), text=GLYPH["gift"], size=40, color=WHITE, fit=False, rich=False)))
    node.add(label("txtName", hband("t", 36, -12, left=110, right=14), text="", size=BODY_SIZE, color=INK, align="MiddleLeft"))
    node.add(label("txtDes", hband("t", 40, -48, left=110, right=14), text="", size=18, color=INK_SOFT, align="UpperLeft", wrap=True))
    return node


def newbie_pack_item(name="NewbiePackItem"):
    node = entry_frame(name, 250, accent="#FFF4DF")
    node.add(goods_row("goods", hband("t", 80, -96, left=14, right=14)))
    clock = image("Countdown", at("bl", (200, 44), (14, 18)), color=RED, radius=22)
    clock.add(glyph("Icon", at("l", (30, 30), (10, 0)), "clock", size=22))
    clock.add(label("txtTime", stretch(40, 2, 10, 2), text="00:00:00", size=20, color=WHITE))
    node.add(clock)
    node.add(buy_button())
    return node


def day30_pack_item():
    node = entry_frame("Day30PackItem", 230)
    node.add(goods_row("goods", hband("t", 70, -92, left=14, right=14)))
    node.add(buy_button())
    node.add(button("BtnClaim", at("br", (150, 56), (-12, 12)), key="领取", accent=GREEN, size=24, active=False))
    done = image("Claimed", at("br", (150, 56), (-12, 12)), color=CARD_ALT, radius=14, active=False)
    done.add(label("Text", stretch(), key="已领取", size=22, color=INK_SOFT))
    node.add(done)
    return node


def day30_item():
    node = entry_frame("Day30Item", 170)
    node.add(buy_button())
    node.add(label("txtDays", at("br", (200, 50), (-12, 14)), text="", size=24, color=GREEN, active=False))
    return node


def daily_limit_item():
    node = card("DailyLimitItem", at("c", (200, 250)))
    node.add(badge("Icon", at("t", (84, 84), (0, -16)), icon="diamond", color=BLUE, size=40))
    node.add(label("txtNum", hband("t", 30, -104), text="x0", size=24, color=INK))
    node.add(label("txtName", hband("t", 30, -136, left=8, right=8), text="", size=20, color=INK_SOFT))
    node.add(buy_button(rect=at("b", (170, 52), (0, 12))))
    bought = image("Bought", at("b", (170, 52), (0, 12)), color=CARD_ALT, radius=14, active=False)
    bought.add(label("Text", stretch(), key="已领取", size=22, color=INK_SOFT))
    node.add(bought)
    node.add(marker("Tip", pos=(-4, -4)))
    return node


def small_item(name, with_goods=False):
    node = card(name, at("c", (200, 250 if not with_goods else 270)))
    node.add(badge("Icon", at("t", (84, 84), (0, -16)), icon="diamond", color=BLUE, size=40))
    node.add(label("txtName", hband("t", 30, -104, left=8, right=8), text="", size=20, color=INK))
    node.add(label("txtNum", hband("t", 30, -136, left=8, right=8), text="x0", size=24, color=INK_SOFT))
    node.add(buy_button(rect=at("b", (170, 52), (0, 12))))
    return node


def gem_item():
    node = card("GemItem", at("c", (200, 270)))
    node.add(label("txtName", hband("t", 48, -10, left=8, right=8), text="", size=20, color=INK))
    goods = vlist("goods", hband("t", 130, -64, left=14, right=14), spacing=6, control_h=False)
    for i in range(4):
        row = Node("Goods%d" % i, at("c", (0, 30)), active=i == 0)
        element(row, height=30)
        row.add(badge("Badge", at("l", (30, 30), (10, 0)), size=16))
        row.add(label("Text", stretch(50, 0, 0, 0), text="x0", size=20, color=INK, align="MiddleLeft"))
        goods.add(row)
    node.add(goods)
    node.add(buy_button(rect=at("b", (170, 52), (0, 12))))
    return node


def currency_item():
    node = small_item("CurrencyItem")
    node.child("Icon").child("Glyph")
    return node


def store_slot(name, title_key, entry, grid=False):
    slot = Node(name, at("c", (0, 0)))
    slot.comp("VerticalLayoutGroup", spacing=10.0, padding=[0.0, 0.0, 0.0, 0.0], childAlignment="UpperCenter", childControlWidth=True,
              childControlHeight=True, childForceExpandWidth=True, childForceExpandHeight=False)
    slot.comp("ContentSizeFitter", verticalFit="PreferredSize")
    head = Node("Title", at("c", (0, 44)))
    element(head, height=44)
    head.add(image("Bar", at("l", (8, 30), (4, 0)), color=GOLD, radius=4))
    head.add(label("Text", stretch(22, 0, 0, 0), key=title_key, size=30, color=WHITE, align="MiddleLeft"))
    slot.add(head)
    if grid:
        content = Node("Content", at("c", (0, 0)))
        content.comp("GridLayoutGroup", cellSize=[200.0, entry.rect["sizeDelta"][1]], spacing=[14.0, 14.0], childAlignment="UpperCenter",
                      constraint="Flexible")
        content.comp("ContentSizeFitter", verticalFit="PreferredSize")
    else:
        content = vlist("Content", at("c", (0, 0)), spacing=14, control_h=True, fit=True)
    content.comp("ChildTemplate", template=entry.to_json())
    slot.add(content)
    return slot


def ui_view_store():
    root = view("UIView_Store", background="#2F3B57")
    s = safe(root)
    head = image("Header", hband("t", 110, 0), color=TITLE_BAR)
    head.add(glyph("Icon", at("l", (60, 60), (24, -6)), "shop", size=40))
    head.add(label("Title", stretch(96, 10, 110, 10), key="商店", size=40, color=WHITE, align="MiddleLeft"))
    head.add(close_button("BtnClose", pos=(-24, -26)))
    s.add(head)
    body_ = scroll("Scroll", stretch(0, 0, 0, 110), spacing=20, padding=(24, 24, 24, 40))
    content = body_.child("Viewport").child("Content")
    content.add(store_slot("SlotNewbie", "新手礼包", newbie_pack_item()))
    content.add(store_slot("SlotDay30Pack", "月卡礼包", day30_pack_item()))
    content.add(store_slot("SlotDailyLimit", "每日特惠", daily_limit_item(), grid=True))
    content.add(store_slot("SlotDay30AdFree", "特权", day30_item()))
    content.add(store_slot("SlotDay30OfflineManager", "离线经理", day30_item()))
    content.add(store_slot("SlotDiamond", "广告券", small_item("DiamondItem"), grid=True))
    content.add(store_slot("SlotGem", "研究礼包", gem_item(), grid=True))
    content.add(store_slot("SlotCurrency", "金币", currency_item(), grid=True))
    s.add(body_)
    return root


def ui_popup_newbie():
    root = popup("UIPopup_Newbie", 452, 380, title_key="新手礼包")
    b = body(root)
    item = newbie_pack_item()
    item.rect = stretch(0, 0, 0, 0)
    b.add(item)
    return root


# ---------------------------------------------------------------- exploration

def explore_item(i, minutes, icon):
    """One expedition card: as wide as the window allows, up to 760 units; minutes, reward, then the go button."""
    node = card("ExploreItem%d" % i, at("c", (0, 184)))
    element(node, height=184)
    node.comps[-1]["fields"].update(minWidth=300.0, preferredWidth=760.0)
    node.add(image("Tile", at("l", (120, 120), (16, 0)), color=[BLUE, TEAL, PURPLE][i], radius=24).add(
        label("Glyph", stretch(), text=icon, size=60, color=WHITE, fit=False, rich=False)))
    node.add(oneline(label("txtTime", hband("t", 46, -14, left=152, right=16), text="%d min" % minutes, size=40, color=INK,
                           align="MiddleLeft")))
    node.add(badge("imgRewardType", at("tl", (40, 40), (152, -64)), size=22))
    node.add(oneline(label("txtRewardNum", hband("t", 40, -64, left=200, right=16), text="", size=26, color=INK_SOFT,
                           align="MiddleLeft")))
    node.add(button("BtnGo", at("br", (160, 64), (-16, 12)), key="出发", accent=BLUE, icon="rocket", size=28))
    return node


def scroll_panel(name):
    """A state panel that fills the area under the header and scrolls its card when the window is too short."""
    return image(name, stretch(), color=[1, 1, 1, 0], raycast=True, active=False).comp("RectMask")


HEADER_H = 90  # the currency bar steps aside while a view shows: the header takes the top


def ui_view_explore():
    root = view("UIView_Explore", background="#23324F")
    s = safe(root)
    head = image("Header", hband("t", HEADER_H), color=TITLE_BAR)
    head.add(glyph("Icon", at("l", (52, 52), (20, 0)), "compass", size=34))
    head.add(label("Title", stretch(84, 8, 90, 8), key="探索", size=36, color=WHITE, align="MiddleLeft"))
    head.add(close_button("BtnClose", pos=(-16, -8)))
    s.add(head)
    area = Node("Panels", stretch(0, 0, 0, HEADER_H))

    # The expeditions scroll inside the panel when the window is too short for all three.
    ready = scroll_panel("goReadyToGoPanel")
    ready.add(label("Desc", hband("t", 56, -8, left=24, right=24), key="探索描述", size=26, color=WHITE))
    items = vlist("exploreItems", hband("t", 0), spacing=16, padding=(16, 16, 72, 16), align="UpperCenter", expand_w=False,
                  fit=True)
    for i, (m, icon) in enumerate([(15, TRUCK), (30, SHIP), (60, PLANE)]):
        items.add(explore_item(i, m, icon))
    ready.add(items)
    ready.comp("ScrollView", content=ref("exploreItems"), horizontal=False, vertical=True, movementType="Elastic", inertia=True)
    area.add(ready)

    exploring = scroll_panel("goExploringPanel")
    info = card("exploringInfo", at("t", (448, 470), (0, -16)))
    info.add(image("Tile", at("t", (140, 140), (0, -24)), color=BLUE, radius=70).add(
        glyph("Glyph", stretch(), "compass", size=76)))
    info.add(label("Title", hband("t", 48, -176, left=16, right=16), key="探索中", size=34, color=INK))
    info.add(bar("imgPro", hband("t", 40, -236, left=40, right=40), fill=BLUE))
    info.add(label("txtPro", hband("t", 56, -286), text="00:00:00", size=42, color=INK))
    sp = video_button("speedUpBtn", at("b", (300, 80), (0, 28)), key="加速", size=32)
    pill = image("SpeedUpTag", at("tr", (92, 38), (20, 20)), color=RED, radius=19, outline=WHITE, outlineWidth=2.0)
    pill.add(label("txtSpeedUpTime", stretch(4, 2, 4, 2), text="-20m", size=22, color=WHITE))
    sp.add(pill)
    info.add(sp)
    exploring.add(info)
    exploring.comp("ScrollView", content=ref("exploringInfo"), horizontal=False, vertical=True, movementType="Elastic", inertia=True)
    area.add(exploring)

    completed = scroll_panel("goCompletedPanel")
    box = card("Box", at("t", (448, 440), (0, -16)))
    box.add(image("Tile", at("t", (190, 190), (0, -32)), color=GOLD, radius=36).add(glyph("Glyph", stretch(), "gift", size=110)))
    box.add(label("Title", hband("t", 54, -240, left=16, right=16), key="探索完成", size=36, color=INK))
    box.add(button("openBtn", at("b", (300, 80), (0, 32)), key="打开", accent=GREEN, icon="gift", size=32))
    completed.add(box)
    completed.comp("ScrollView", content=ref("Box"), horizontal=False, vertical=True, movementType="Elastic", inertia=True)
    area.add(completed)

    rewards = scroll_panel("goShowRewardsPanel")
    rbox = card("Box", at("t", (448, 420), (0, -16)))
    rbox.add(label("Title", hband("t", 56, -24, left=16, right=16), key="恭喜获得", size=38, color=INK))
    row = hlist("showRewards", hband("t", 170, -96), spacing=36, control_h=False, expand_h=False)
    for i in range(3):
        row.add(element(badge("Reward%d" % i, at("c", (108, 108)), size=56, text="x0", text_size=32, active=False), width=108, height=108))
    rbox.add(row)
    rbox.add(grayable(button("claimBtn", at("b", (196, 76), (-106, 28)), key="领取", accent=GREEN, active=False, size=30)))
    rbox.add(video_button("doubleBtn", at("b", (196, 76), (106, 28)), key="双倍领取", size=30))
    rbox.child("doubleBtn").active = False
    rewards.add(rbox)
    rewards.comp("ScrollView", content=ref("Box"), horizontal=False, vertical=True, movementType="Elastic", inertia=True)
    area.add(rewards)
    s.add(area)
    return root


FORMS = [ui_popup_double_income, ui_popup_queue_time_add, ui_popup_customer_add, ui_popup_skip_video, ui_popup_login,
         ui_popup_turntable, ui_popup_diamond_bonus, ui_popup_get_money, ui_popup_exchange_money, ui_view_store, ui_popup_newbie,
         ui_view_explore]
