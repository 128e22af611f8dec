"""The main view, the currency bar, toasts, settings and the start popups."""
from kit import *


def ui_view_main():
    root = view("UIView_Main")
    return root


def ui_top_top_currency():
    root = top("UITop_TopCurrency")
    return root


def ui_popup_offline_time():
    root = popup("UIPopup_OfflineTime", 440, 420, title_key="离线收益")
    b = body(root)
    b.add(label("TxtTime", hband("t", 40, 0), key="离线时间", size=BODY_SIZE, color=INK_SOFT))
    well = image("RewardWell", hband("t", 110, -52), color=CARD_ALT, radius=14)
    well.add(glyph("Icon", at("l", (60, 60), (30, 0)), "coin", size=44, color=GOLD))
    well.add(label("TxtReward", stretch(100, 10, 20, 10), text="0", size=44, color=INK, align="MiddleLeft"))
    b.add(well)
    b.add(button("BtnVideo", at("b", (190, 66), (-102, 86)), key="双倍领取", accent=GOLD, icon="video"))
    b.add(button("BtnDiamond", at("b", (190, 66), (102, 86)), key="三倍领取", accent=BLUE, icon="diamond"))
    b.add(button("BtnCollect", at("b", (396, 66), (0, 6)), key="领取", accent=GREEN))
    return root


FORMS = [ui_view_main, ui_top_top_currency, ui_popup_offline_time]
