"""The statistics popup: charts of the last 24 hours of play."""
from kit import *

TABS = (("TabCoins", "统计_金币"), ("TabPassengers", "统计_旅客"), ("TabIncome", "统计_收入"))


def ui_popup_statistics():
    root = popup("UIPopup_Statistics", 460, 460, title_key="统计")
    b = body(root)
    tabs = hlist("Tabs", hband("t", 48), spacing=8, control_w=True, expand_h=True)
    for name, key in TABS:
        tabs.add(element(button(name, laid(130, 48), key=key, accent=BLUE, size=22), width=130, height=48, flex_w=1))
    b.add(tabs)
    b.add(label("Caption", hband("t", 30, -54), text="", size=SMALL_SIZE, color=INK_SOFT))
    chart = image("Chart", stretch(0, 70, 0, 90), color=CARD_ALT, radius=12)
    plot = Node("Plot", stretch(58, 10, 10, 12))
    plot.add(image("Axis", hband("b", 2), color=INK_SOFT))
    plot.add(image("Grid", hband("c", 1), color=BAR_BG))
    plot.add(Node("Bars", stretch()))
    chart.add(plot)
    chart.add(label("YMax", at("tl", (54, 24), (2, -2)), text="", size=16, color=INK_SOFT, align="MiddleRight"))
    chart.add(label("YMid", at("l", (54, 24), (2, 6)), text="", size=16, color=INK_SOFT, align="MiddleRight"))
    chart.add(label("YZero", at("bl", (54, 24), (2, 2)), text="0", size=16, color=INK_SOFT, align="MiddleRight"))
    chart.add(label("Empty", stretch(60, 20, 20, 20), key="统计_暂无", size=BODY_SIZE, color=INK_SOFT, wrap=True, active=False))
    b.add(chart)
    b.add(label("XStart", at("bl", (120, 24), (58, 44)), text="", size=16, color=INK_SOFT, align="MiddleLeft"))
    b.add(label("XEnd", at("br", (120, 24), (-10, 44)), key="统计_现在", size=16, color=INK_SOFT, align="MiddleRight"))
    legend = hlist("Legend", hband("b", 34, 2), spacing=10, control_w=False, expand_h=False, align="MiddleCenter")
    for i in range(5):
        item = element(Node("Item%d" % i, laid(76, 30)), width=76, height=30)
        item.add(image("Swatch", at("l", (16, 16), (0, 0)), color=GREY, radius=4))
        text = label("Text", stretch(20, 0, 0, 0), text="", size=15, color=INK, align="MiddleLeft", min_size=9)
        text.comps[-1]["fields"]["wrap"] = False  # one line, shrunk to fit
        item.add(text)
        legend.add(item)
    b.add(legend)
    return root


FORMS = [ui_popup_statistics]
