"""The manager room and assignment views, the recruit, manager card and speed-up popups, the task
panel and the task tip."""
from kit import *

PAGE_BG = "#DCE6F5"
HEADER = "#3F6FD8"
MANAGER_ON = "#2863F3"      # a recruited manager's card
EFFECT_ON = "#00CF13"
VIEW_W = 920                # the views' column, centred in landscape
BAR_BACK = "#A9B3C4"        # bar backgrounds dark enough for white numbers
TAB_ON_W, TAB_OFF_W = 180, 130  # the room's tabs (the code resizes them when one is chosen)


def column(top, bottom):
    """A rectangle VIEW_W wide, centred, from `top` under the parent's top edge to `bottom` above its
    bottom edge."""
    return {"anchorMin": [0.5, 0], "anchorMax": [0.5, 1], "pivot": [0.5, 0.5],
            "sizeDelta": [float(VIEW_W), float(-(top + bottom))], "anchoredPosition": [0.0, float((bottom - top) / 2)]}


def rows(node, template):
    """Gives a list its row template, so the code makes as many rows as it needs."""
    return node.comp("ChildTemplate", template=template.to_json())


def header(root, title_key=None, title_name="TxtTitle"):
    """The views' title band with the close button, in the safe area."""
    band = image("Header", hband("t", 120, 0), color=HEADER)
    band.add(label(title_name, stretch(130, 10, 130, 10), key=title_key, size=44, color=WHITE))
    band.add(close_button("BtnClose", pos=(-24, -32)))
    safe(root).add(band)
    return band


def circle_icon(name, size, icon, color=MANAGER_ON, glyph_size=None, pos=(0, 0), anchor="c"):
    node = image(name, at(anchor, (size, size), pos), color=color, radius=size / 2, outline=WHITE, outlineWidth=3.0)
    node.add(glyph("Glyph", stretch(), icon, size=glyph_size or int(size * 0.55)))
    return node


def sprite_icon(name, rect):
    """An image whose sprite the code sets (building and currency pictures)."""
    return image(name, rect, color=WHITE)


# ---------------------------------------------------------------- manager room

def manager_card(i):
    """One manager of a building in the room view: blue when recruited, grey-blue with a lock when not."""
    node = image("Manager%d" % i, laid(276, 236), color=MANAGER_ON, radius=16, raycast=True)
    element(node, width=276, height=236)
    node.comp("Button")
    node.add(image("Light", stretch(-6, -6, -6, -6), color=[1, 1, 1, 0], radius=20, outline=GOLD, outlineWidth=6.0,
                   active=False))
    node.add(glyph("Icon", at("t", (84, 84), (0, -8)), "user", size=64, color=WHITE))
    node.add(glyph("GrayIcon", at("t", (84, 84), (0, -8)), "user", size=64, color=[0.75, 0.78, 0.85, 1], active=False))
    node.add(label("TxtName", hband("t", 36, -92, 10, 10), text="", size=26, color=WHITE))
    pill = image("EffectPanel", at("b", (236, 44), (0, 58)), color=WHITE, radius=22)
    pill.add(glyph("EffectIcon", at("l", (40, 40), (6, 0)), "ticket", size=26, color=BLUE))
    pill.add(glyph("GrayEffectIcon", at("l", (40, 40), (6, 0)), "ticket", size=26, color=GREY, active=False))
    pill.add(label("TxtEffectNum", stretch(48, 2, 10, 2), text="+0%", size=26, color=EFFECT_ON))
    node.add(pill)
    unlocked = Node("Unlocked", hband("b", 44, 8, 16, 16))
    unlocked.add(bar("Progress", stretch(0, 6, 0, 6), fill=GOLD, back=[1, 1, 1, 0.35], radius=16))
    unlocked.add(label("TxtProgress", stretch(0, 6, 0, 6), text="1/5", size=22, color=WHITE))
    node.add(unlocked)
    locked = Node("Locked", hband("b", 44, 8, 16, 16), active=False)
    locked.add(glyph("Lock", at("l", (36, 36), (30, 0)), "lock", size=26, color=WHITE))
    locked.add(label("Text", stretch(60, 2, 10, 2), key="未招募", size=24, color=WHITE))
    node.add(locked)
    work = image("AtWork", at("tl", (112, 36), (8, -8)), color=GREEN, radius=18, active=False)
    work.add(label("Text", stretch(6, 2, 6, 2), key="工作中", size=20, color=WHITE))
    node.add(work)
    node.add(marker("ImgTip", pos=(-6, -6)))
    return node


def manager_room_item():
    row = card("ManagerRoomItem", laid(height=372))
    element(row, height=372)
    row.add(sprite_icon("BuildingIcon", at("tl", (60, 60), (22, -14))))
    row.add(label("TxtTitle", at("tl", (440, 60), (96, -14)), text="", size=34, color=INK, align="MiddleLeft"))
    row.add(button("BtnToAssign", at("tr", (220, 62), (-20, -14)), key="去指派", accent=BLUE, icon="users", size=26))
    managers = hlist("Managers", hband("b", 250, 22, 20, 20), spacing=16, align="MiddleCenter", control_h=False,
                     expand_h=False)
    for i in range(3):
        managers.add(manager_card(i))
    row.add(managers)
    return row


def ui_view_manager_room():
    root = view("UIView_ManagerRoom", background=PAGE_BG)
    header(root, title_key="经理室")
    # Three tabs fit the narrowest canvas (480 units): 180 + 2 x 130 + 2 x 10.
    tabs = hlist("Toggles", hband("t", 84, -136, 10, 10), spacing=10, align="MiddleCenter", control_w=True,
                 control_h=True, expand_h=True)
    for i, key in enumerate(["陆运", "海运", "空运"]):
        w = TAB_ON_W if i == 0 else TAB_OFF_W
        tab = image("Tab%d" % i, laid(w, 76), color=[1, 1, 1, 0], raycast=True)
        element(tab, width=w, height=76)
        tab.comp("Button")
        on = image("On", stretch(), color=BLUE, radius=18)
        on.add(label("Text", stretch(8, 4, 8, 4), key=key, size=30, color=WHITE))
        off = image("Off", stretch(0, 6, 0, 6), color=WHITE, radius=16, active=False)
        off.add(label("Text", stretch(8, 2, 8, 2), key=key, size=26, color=INK_SOFT))
        tab.add(on, off)
        tabs.add(tab)
    safe(root).add(tabs)
    sc = scroll("Scroll", column(236, 24), spacing=18, padding=(10, 10, 10, 24))
    rows(sc.child("Viewport").child("Content"), manager_room_item())
    root.add(sc)
    return root


# ---------------------------------------------------------------- manager assignment

def manager_assign_item():
    """A manager of the building: the assigned one with its work or rest bar and actions, or an
    unassigned one with its assign button and rest bar. The row colours are set by the code."""
    row = card("ManagerAssignItem", laid(height=250))
    element(row, height=250)
    row.child("Bg").comp("Button")  # the card opens the manager's card popup
    row.add(circle_icon("Icon", 132, "user", pos=(24, 28), anchor="l"))
    row.add(image("LevelBadge", at("l", (112, 36), (34, -62)), color=GOLD, radius=18,
                  children=[label("TxtLevel", stretch(4, 2, 4, 2), text="LV.1", size=22, color=WHITE)]))
    row.add(label("TxtName", at("tl", (300, 48), (178, -20)), text="", size=34, color=INK, align="MiddleLeft"))
    lv = bar("Progress", at("tl", (220, 28), (180, -76)), fill=GOLD, back=BAR_BACK, radius=14)
    lv.add(label("TxtProgress", stretch(4, 0, 4, 0), text="1/5", size=20, color=WHITE))
    row.add(lv)
    fx = image("EffectPanel", at("tl", (300, 56), (178, -116)), color="#E1E3E9", radius=16)
    fx.add(glyph("EffectIcon", at("l", (44, 44), (8, 0)), "ticket", size=30, color=BLUE))
    fx.add(label("TxtEffectNum", at("l", (100, 48), (54, 0)), text="+0%", size=30, color=EFFECT_ON, align="MiddleLeft"))
    fx.add(label("TxtEffectDes", stretch(150, 4, 10, 4), text="", size=22, color=INK_SOFT, align="MiddleLeft"))
    row.add(fx)
    # The work or rest countdown across the bottom of the card.
    row.add(bar("TimeProgress", at("bl", (470, 40), (178, 26)), fill="#5ADC00", back="#CACACA", radius=20,
                text="00:00:00", text_size=24))
    cd = Node("UnassignedCd", at("bl", (470, 40), (178, 26)), active=False)
    cd.add(bar("CdProgress", stretch(), fill="#BCB5D0", back="#E1E3E9", radius=20, text="00:00:00", text_size=24))
    row.add(cd)
    row.add(button("BtnActive", at("r", (200, 76), (-24, 30)), key="激活", accent=GREEN, icon="play", size=28))
    row.add(button("BtnAccelerate", at("r", (200, 76), (-24, 30)), key="加速", accent=GOLD, icon="bolt", size=28,
                   active=False))
    row.add(button("BtnUnassign", at("r", (200, 60), (-24, -60)), key="取消指派", accent=GREY, size=24))
    row.add(button("BtnAssign", at("r", (200, 76), (-24, 30)), key="指派", accent=BLUE, icon="check", size=28,
                   active=False))
    return row


def recruit_panel():
    panel = card("RecruitPanel", {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                                  "sizeDelta": [float(VIEW_W), 200.0], "anchoredPosition": [0.0, 24.0]})
    env = image("Envelope", at("l", (124, 124), (28, 0)), color=GOLD, radius=24)
    env.add(glyph("Glyph", stretch(), "gift", size=72))
    panel.add(env)
    panel.add(label("TxtTitle", at("tl", (380, 56), (176, -26)), key="招募经理", size=36, color=INK, align="MiddleLeft"))
    free_time = Node("FreeTime", at("tl", (400, 46), (176, -96)))
    free_time.add(glyph("Clock", at("l", (40, 40), (0, 0)), "clock", size=28, color=INK_SOFT))
    free_time.add(label("TxtFreeTime", stretch(46, 0, 0, 0), text="", size=26, color=INK_SOFT, align="MiddleLeft"))
    panel.add(free_time)
    panel.add(label("TxtFreeNow", at("tl", (400, 46), (176, -96)), key="免费招募提示", size=26, color=GREEN,
                    align="MiddleLeft", active=False))
    btn = image("BtnRecruit", at("r", (250, 96), (-26, 0)), color=GREEN, radius=20, raycast=True)
    btn.comp("Button")
    btn.comp("Grayscale", enabled=False)
    btn.add(label("Text", hband("t", 44, -6, 8, 8), key="招募", size=30, color=WHITE))
    cost = Node("Cost", hband("b", 40, 6, 8, 8))
    cost.add(sprite_icon("ImgCostType", at("c", (34, 34), (-30, 0))))
    cost.add(label("TxtCostNum", at("c", (80, 38), (24, 0)), text="70", size=28, color=WHITE, align="MiddleLeft"))
    btn.add(cost)
    btn.add(label("Free", hband("b", 40, 6, 8, 8), key="界面按钮12", size=28, color=WHITE, active=False))
    panel.add(btn)
    return panel


def ui_view_manager_assign():
    root = view("UIView_ManagerAssign", background=PAGE_BG)
    band = header(root, title_name="TxtBuildingName")
    band.add(sprite_icon("BuildingIcon", at("l", (72, 72), (40, 0))))
    sc = scroll("Scroll", column(140, 248), spacing=16, padding=(10, 10, 10, 16))
    rows(sc.child("Viewport").child("Content"), manager_assign_item())
    root.add(sc)
    tip = image("RecruitTip", {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                              "sizeDelta": [float(VIEW_W - 120), 60.0], "anchoredPosition": [0.0, 240.0]},
                color=[0.12, 0.14, 0.2, 0.72], radius=30, active=False)
    tip.add(glyph("Hand", at("l", (44, 44), (14, 0)), "hand", size=30, color=WHITE))
    tip.add(label("Text", stretch(64, 4, 16, 4), key="招募提示", size=26, color=WHITE))
    root.add(tip)
    root.add(recruit_panel())
    return root


# ---------------------------------------------------------------- manager popups

def effect_line(name, rect):
    node = image(name, rect, color=CARD_ALT, radius=16)
    node.add(glyph("EffectIcon", at("l", (48, 48), (12, 0)), "ticket", size=32, color=BLUE))
    node.add(label("TxtEffectNum", stretch(68, 4, 12, 4), text="", size=28, color=INK, align="MiddleLeft"))
    return node


def ui_popup_manager_get_new():
    root = popup("UIPopup_ManagerGetNew", 440, 440, title_key="新经理", close=False)
    b = body(root)
    # The card and the button under it share the 480 units of the lowest canvas: the card (380) sits
    # 44 above the centre, the button (72) 12 under the card.
    root.child("Content").rect = at("c", (440, 380), (0, 44))
    b.add(circle_icon("ManagerIcon", 110, "user", pos=(0, -2), anchor="t"))
    b.add(label("TxtManagerName", hband("t", 44, -116), text="", size=36, color=INK))
    place = Node("Building", hband("t", 44, -162))
    place.add(sprite_icon("BuildingIcon", at("c", (44, 44), (-130, 0))))
    place.add(label("TxtBuildingName", at("c", (250, 44), (30, 0)), text="", size=28, color=INK_SOFT, align="MiddleLeft"))
    b.add(place)
    b.add(effect_line("Effect", hband("t", 56, -212, 20, 20)))
    # Below the card, so the card stays the reveal.
    root.add(button("BtnClose", at("c", (260, 72), (0, -194)), key="好的", accent=GREEN, icon="check"))
    return root


def info_row(name, icon, key, value_name, y):
    row = image(name, hband("t", 54, y), color=CARD_ALT, radius=14)
    row.add(glyph("Icon", at("l", (44, 44), (10, 0)), icon, size=28, color=BLUE))
    row.add(label("Text", stretch(60, 2, 150, 2), key=key, size=26, color=INK_SOFT, align="MiddleLeft"))
    row.add(label(value_name, vband("r", 140, -12), text="", size=28, color=INK, align="MiddleRight"))
    return row


def ui_popup_manager_info():
    root = popup("UIPopup_ManagerInfo", 440, 460, title="")
    b = body(root)
    b.add(circle_icon("Icon", 110, "user", pos=(6, -4), anchor="tl"))
    lv = image("UpAnim", at("tl", (130, 44), (132, -6)), color=GOLD, radius=22)
    lv.add(label("TxtLevel", stretch(4, 2, 4, 2), text="Lv.1", size=26, color=WHITE))
    b.add(lv)
    b.add(effect_line("Effect", at("tl", (272, 60), (132, -60))))
    b.add(info_row("WorkTime", "clock", "工作时长", "TxtWorkTime", -140))
    b.add(info_row("CdTime", "hourglass", "休息时长", "TxtCdTime", -202))
    up = image("BtnUpgrade", at("b", (380, 76), (0, 4)), color=GREEN, radius=18, raycast=True)
    up.comp("Button")
    up.comp("Grayscale", enabled=False)
    up.add(glyph("Arrow", at("l", (40, 40), (12, 0)), "arrow_up", size=28))
    up.add(label("Text", at("l", (150, 44), (54, 0)), key="升级", size=30, color=WHITE, align="MiddleLeft"))
    up.add(image("Split", at("l", (2, 44), (208, 0)), color=[1, 1, 1, 0.5]))
    up.add(sprite_icon("ImgCostType", at("l", (36, 36), (222, 0))))
    up.add(label("TxtCostNum", stretch(264, 4, 12, 4), text="0", size=28, color=WHITE, align="MiddleLeft"))
    b.add(up)
    mx = image("ImgMaxLv", at("b", (380, 76), (0, 4)), color=GOLD, radius=18, active=False)
    mx.add(glyph("Star", at("l", (40, 40), (20, 0)), "star", size=30))
    mx.add(label("Text", stretch(64, 4, 16, 4), key="已满级", size=30, color=WHITE))
    b.add(mx)
    return root


def ui_popup_manager_speed_up():
    root = popup("UIPopup_ManagerSpeedUp", 440, 440, title_key="跳过休息")
    b = body(root)
    b.add(label("TxtDes", hband("t", 70, 0, 10, 10), key="跳过休息描述", size=26, color=INK_SOFT, wrap=True))
    cost_row = image("CostRow", laid(190, 64), color=[1, 1, 1, 0.14], radius=16)
    element(cost_row, width=190, height=64)
    cost_row.add(sprite_icon("Icon", at("l", (44, 44), (14, 0))))
    cost_row.add(label("TxtNum", stretch(66, 4, 10, 4), text="0", size=30, color=WHITE, align="MiddleLeft"))
    well = image("CostWell", hband("t", 82, -78), color=[0.16, 0.2, 0.3, 0.85], radius=18)
    costs = hlist("CostRoot", stretch(10, 8, 10, 8), spacing=12, control_w=True, control_h=False, expand_h=False)
    rows(costs, cost_row)
    well.add(costs)
    b.add(well)
    b.add(button("BtnAccelerate", at("b", (396, 72), (0, 90)), key="加速", accent=GREEN, icon="bolt"))
    b.add(button("BtnVideo", at("b", (396, 72), (0, 6)), key="视频加速", accent=GOLD, icon="video"))
    return root


# ---------------------------------------------------------------- tasks

def task_item():
    row = card("TaskItem", laid(height=124), color=CARD_ALT, shadow=False, radius=14)
    element(row, height=124)
    row.add(label("TxtDes", at("tl", (260, 60), (14, -6)), text="", size=22, color=INK, align="MiddleLeft", wrap=True))
    row.add(bar("Progress", at("bl", (170, 28), (14, 14)), fill="#F7D619", back=BAR_BACK, radius=14,
                text="0/1", text_size=18))
    reward = Node("Reward", at("bl", (100, 36), (192, 10)))
    reward.add(sprite_icon("ImgRewardType", at("l", (32, 32), (0, 0))))
    reward.add(label("TxtRewardNum", stretch(36, 0, 0, 0), text="x0", size=22, color=INK, align="MiddleLeft"))
    row.add(reward)
    row.add(button("BtnClaim", at("r", (118, 60), (-12, 0)), key="领取", accent=GREEN, size=24, active=False))
    row.add(button("BtnSkip", at("r", (118, 60), (-12, 0)), key="任务跳转按钮1", accent=BLUE, size=24))
    done = Node("Claimed", at("r", (118, 60), (-12, 0)), active=False)
    done.add(glyph("Check", at("l", (40, 40), (0, 0)), "check", size=30, color=GREEN))
    done.add(label("Text", stretch(40, 0, 0, 0), key="已领取", size=22, color=GREEN))
    row.add(done)
    return row


def ui_popup_task():
    root = popup("UIPopup_Task", 460, 460, title_key="任务")
    b = body(root)
    group = image("Group", hband("t", 100, 0), color=CARD_ALT, radius=16)
    group.add(glyph("Trophy", at("l", (52, 52), (12, 10)), "trophy", size=40, color=GOLD))
    group.add(bar("GroupProgress", at("bl", (200, 30), (12, 12)), fill="#F7D619", back=BAR_BACK, radius=15, text="0/4",
                  text_size=20))
    rw = Node("GroupReward", at("tl", (150, 44), (72, -10)))
    rw.add(sprite_icon("ImgTaskGroupRewardType", at("l", (36, 36), (0, 0))))
    rw.add(label("TxtTaskGroupRewardNum", stretch(42, 0, 0, 0), text="x0", size=28, color=INK, align="MiddleLeft"))
    group.add(rw)
    busy = image("InProgress", at("r", (170, 60), (-12, 0)), color=GREY, radius=14)
    busy.add(label("Text", stretch(8, 4, 8, 4), key="进行中", size=24, color=WHITE))
    group.add(busy)
    group.add(button("BtnGroupClaim", at("r", (170, 60), (-12, 0)), key="领取", accent=GREEN, icon="gift", size=24,
                     active=False))
    b.add(group)
    sc = scroll("Scroll", stretch(0, 0, 0, 112), spacing=10, padding=(0, 0, 0, 8))
    rows(sc.child("Viewport").child("Content"), task_item())
    b.add(sc)
    return root


def ui_top_task_tip():
    root = top("UITop_TaskTip")
    # Bottom left: clear of the main view's side bars, its bottom buttons and the repair button.
    tip = image("BtnTip", at("bl", (300, 84), (24, 150)), color=GREEN, radius=42, raycast=True, outline=WHITE,
                outlineWidth=3.0)
    tip.comp("Button")
    tip.add(glyph("Icon", at("l", (60, 60), (14, 0)), "tasks", size=36))
    tip.add(label("Text", stretch(80, 6, 18, 6), key="任务完成提示", size=26, color=WHITE))
    tip.add(marker("RedPoint", pos=(-4, -4), active=True))
    safe(root).add(tip)
    return root


FORMS = [ui_view_manager_room, ui_view_manager_assign, ui_popup_manager_get_new, ui_popup_manager_info,
         ui_popup_manager_speed_up, ui_popup_task, ui_top_task_tip]
