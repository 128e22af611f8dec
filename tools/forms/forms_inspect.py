"""The card that follows a passenger the player clicked."""
from kit import *


def ui_top_passenger_card():
    root = Node("UITop_PassengerCard", stretch()).comp("Canvas").comp("UITop_PassengerCard")
    c = card("Card", at("c", (320, 232), pivot="b"))
    head = image("Head", hband("t", 54), color=TITLE_BAR, radius=RADIUS)
    head.add(image("Square", hband("b", 16), color=TITLE_BAR))
    head.add(image("Look", at("l", (34, 34), (14, 0)), color=WHITE, radius=17, outline=WHITE, outlineWidth=3.0))
    head.add(label("Title", stretch(58, 4, 14, 4), key="旅客", size=26, color=WHITE, align="MiddleLeft"))
    c.add(head)
    rows = vlist("Rows", stretch(16, 14, 16, 62), spacing=6, control_h=True)
    for name, key in (("Going", "旅客_去向"), ("Now", "旅客_现在"), ("Time", "旅客_在站"), ("Paid", "旅客_已付")):
        row = element(Node(name, laid(height=34)), height=34)
        row.add(label("Label", stretch(0, 0, 150, 0), key=key, size=SMALL_SIZE, color=INK_SOFT, align="MiddleLeft"))
        row.add(label("Value", stretch(120, 0, 0, 0), text="", size=SMALL_SIZE, color=INK, align="MiddleRight"))
        rows.add(row)
    c.add(rows)
    c.add(image("Pointer", at("b", (22, 22), (0, -8)), color=CARD, radius=4))
    root.add(c)
    return root


FORMS = [ui_top_passenger_card]
