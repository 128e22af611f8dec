"""The tutorial overlay: the dim layer with its cut-outs, the dialog with its character, the finger."""
from kit import *

HIGHLIGHT = "#FFD45A"
DIALOG_W = 900


def _cut_out(name):
    """The full-screen dim layer; the code cuts the highlighted controls out of it."""
    return Node(name, stretch()).comp("CutOutImage", color=[0, 0, 0, 0], raycastTarget=True)


def _dig(name):
    """A cut-out: a gold frame around the control; it takes presses while it catches touches."""
    node = image(name, at("c", (100, 100)), color=[1, 1, 1, 0], raycast=True, active=False)
    node.comp("GuideTouchArea")
    t = 6
    for edge, rect in (("Top", hband("t", t, t)), ("Bottom", hband("b", t, -t)),
                       ("Left", vband("l", t, -t, -t, -t)), ("Right", vband("r", t, t, -t, -t))):
        node.add(image("Frame" + edge, rect, color=HIGHLIGHT))
    return node


def _character():
    """The guide's host: a round portrait beside the dialog, with a name plate."""
    node = Node("Character", at("b", (170, 170), (-DIALOG_W / 2 + 95, 262)), active=False)
    node.add(image("Shadow", stretch(-4, -10, -4, 0), color=SHADOW, radius=89))
    node.add(image("Face", stretch(), color=BLUE, radius=85, outline=WHITE, outlineWidth=6.0))
    node.add(glyph("Icon", stretch(0, 10, 0, 0), "user", size=96, color=WHITE))
    plate = image("Plate", at("b", (170, 40), (0, -16)), color=GOLD, radius=20, outline=WHITE, outlineWidth=3.0)
    plate.add(label("Text", stretch(8, 2, 8, 2), key="引导角色名", size=22, color=WHITE))
    node.add(plate)
    return node


def _dialog():
    node = card("Dialog", at("b", (DIALOG_W, 230), (0, 40)), active=False)
    node.comp("GuideTouchArea")
    node.add(label("Text", stretch(44, 40, 44, 30), text="", size=32, color=INK, align="MiddleLeft", wrap=True,
                   min_size=20).comp("TextTyper"))
    cont = Node("Continue", at("br", (300, 40), (-18, 10)), active=False)
    cont.add(label("Text", stretch(0, 0, 40, 0), key="点击继续", size=20, color=INK_SOFT, align="MiddleRight"))
    cont.add(glyph("Icon", at("r", (36, 36), (0, 0)), "chevron_down", size=26, color=BLUE))
    node.add(cont)
    return node


def _finger():
    """The pointing hand, its tip at the top of the rectangle: a gold ring where it taps, the hand in
    white with a dark rim so that it reads over the dim layer and over the bright station alike."""
    node = Node("Finger", at("c", (120, 120), pivot="t"), active=False)
    node.add(image("Ring", at("t", (70, 70), (-10, 35)), color=HIGHLIGHT, type="Filled", fillMethod="Radial360",
                   fillAmount=1.0))
    for i, (dx, dy) in enumerate(((-3, 0), (3, 0), (0, -3), (0, 3), (3, -5))):
        rim = [0.1, 0.12, 0.2, 0.9] if i < 4 else [0.1, 0.12, 0.2, 0.35]
        node.add(glyph("Rim%d" % i, stretch(dx, dy, -dx, -dy), "hand", size=96, color=rim))
    node.add(glyph("Icon", stretch(), "hand", size=96, color=WHITE))
    return node


def ui_top_guide():
    root = top("UITop_Guide")
    dim = Node("UnmaskedPanel", stretch())
    dim.add(_cut_out("Bg"), _dig("Dig"), _dig("Dig2"))
    # The dim layer draws below the dialog and the finger.
    root.children.insert(0, dim)
    s = safe(root)
    s.add(_dialog())
    s.add(_character())
    root.add(_finger())
    return root


FORMS = [ui_top_guide]
