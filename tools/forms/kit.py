"""The look of every screen: a small vocabulary of widgets (cards, buttons, labels, bars, lists) that
the form modules compose. Each function returns a Node; a Node turns into the template JSON the game
instantiates (name, active, layer, components with fields, children).

Canvas units: the master canvas's short side is 960 units at UI scale 100 % (480 at 200 %), so a
popup card at most POPUP_MAX wide and tall fits every window from 720x1280 to 2560x1440 at any scale.

Rectangles are given by `at` (a point anchor), `stretch` (margins to the parent's edges), `hband` and
`vband` (stretched along one axis). Positions are offsets from the anchor, y up.
"""

# ---------------------------------------------------------------- palette

INK = "#3A3F4B"          # body text on cards
INK_SOFT = "#7A8190"     # secondary text
WHITE = "#FFFFFF"
CARD = "#FFFFFF"
CARD_ALT = "#F3F5F8"     # rows and wells inside a card
SHADOW = [0.1, 0.12, 0.2, 0.18]
DIM = [0.06, 0.08, 0.14, 0.62]
GREEN = "#4CBB62"        # upgrade, buy, collect
GOLD = "#F2A93B"         # premium: diamonds, ads, doubles
BLUE = "#4A8FE0"         # navigation: go, open, tabs
RED = "#E55A5A"          # markers, warnings, close
GREY = "#B3B9C4"         # not possible
BAR_BG = "#E3E7EE"
BAR_FILL = "#56C46C"
TITLE_BAR = "#5B8DEF"

# Pictograms of the icon font (Font Awesome 4.7 code points, as Debian's fonts-font-awesome ships).
GLYPH = {
    "close": "\uf00d", "gear": "\uf013", "map": "\uf279", "tasks": "\uf0ae", "user": "\uf007",
    "users": "\uf0c0", "compass": "\uf14e", "shop": "\uf07a", "gift": "\uf06b", "calendar": "\uf073",
    "diamond": "\uf219", "coin": "\uf155", "money": "\uf0d6", "exchange": "\uf0ec", "video": "\uf03d",
    "clock": "\uf017", "bolt": "\uf0e7", "wrench": "\uf0ad", "bug": "\uf188", "building": "\uf1ad",
    "plus": "\uf067", "minus": "\uf068", "check": "\uf00c", "lock": "\uf023", "star": "\uf005",
    "arrow_up": "\uf062", "play": "\uf04b", "music": "\uf001", "sound": "\uf028", "globe": "\uf0ac",
    "ticket": "\uf145", "circle": "\uf111", "refresh": "\uf021", "hourglass": "\uf254", "trophy": "\uf091",
    "car": "\uf1b9", "bus": "\uf207", "level": "\uf201", "turntable": "\uf1ce", "chevron_down": "\uf078",
    "chevron_up": "\uf077", "info": "\uf129", "hand": "\uf25a", "flag": "\uf024", "rocket": "\uf135",
}

TITLE_SIZE = 34
BODY_SIZE = 26
SMALL_SIZE = 22
BUTTON_SIZE = 28
POPUP_MAX = 460
RADIUS = 18


# ---------------------------------------------------------------- tree

class Node:
    def __init__(self, name, rect=None, comps=None, children=None, active=True, layer="UI"):
        self.name = name
        self.rect = rect or stretch()
        self.comps = list(comps or [])
        self.children = []
        self.active = active
        self.layer = layer
        for c in children or []:
            self.add(c)

    def add(self, *children):
        for child in children:
            if child is None:
                continue
            if any(c.name == child.name for c in self.children):
                raise ValueError("duplicate child name %s under %s" % (child.name, self.name))
            self.children.append(child)
        return self

    def comp(self, type_, enabled=True, **fields):
        entry = {"type": type_}
        if not enabled:
            entry["enabled"] = False
        if fields:
            entry["fields"] = fields
        self.comps.append(entry)
        return self

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        raise KeyError(name)

    def to_json(self):
        out = {"name": self.name}
        if not self.active:
            out["active"] = False
        out["layer"] = self.layer
        out["components"] = [{"type": "RectTransform", "fields": self.rect}] + self.comps
        if self.children:
            out["children"] = [c.to_json() for c in self.children]
        return out


def ref(path):
    """A reference to another object, relative to the object that carries the field."""
    return {"ref": path}


# ---------------------------------------------------------------- rectangles

_ANCHORS = {
    "tl": (0, 1), "t": (0.5, 1), "tr": (1, 1),
    "l": (0, 0.5), "c": (0.5, 0.5), "r": (1, 0.5),
    "bl": (0, 0), "b": (0.5, 0), "br": (1, 0),
}


def _num(v):
    return float(v)


def at(anchor="c", size=(100, 100), pos=(0, 0), pivot=None):
    a = _ANCHORS[anchor]
    p = _ANCHORS[pivot] if pivot else a
    return {"anchorMin": [a[0], a[1]], "anchorMax": [a[0], a[1]], "pivot": [p[0], p[1]],
            "sizeDelta": [_num(size[0]), _num(size[1])], "anchoredPosition": [_num(pos[0]), _num(pos[1])]}


def stretch(left=0, bottom=0, right=0, top=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "sizeDelta": [_num(-(left + right)), _num(-(bottom + top))],
            "anchoredPosition": [_num((left - right) / 2), _num((bottom - top) / 2)]}


def hband(edge="t", height=80, offset=0, left=0, right=0):
    """Stretched across the parent's width, `height` tall, at its top, middle or bottom edge."""
    y = {"t": 1, "c": 0.5, "b": 0}[edge]
    return {"anchorMin": [0, y], "anchorMax": [1, y], "pivot": [0.5, y],
            "sizeDelta": [_num(-(left + right)), _num(height)], "anchoredPosition": [_num((left - right) / 2), _num(offset)]}


def vband(edge="l", width=80, offset=0, bottom=0, top=0):
    """Stretched across the parent's height, `width` wide, at its left, centre or right edge."""
    x = {"l": 0, "c": 0.5, "r": 1}[edge]
    return {"anchorMin": [x, 0], "anchorMax": [x, 1], "pivot": [x, 0.5],
            "sizeDelta": [_num(width), _num(-(bottom + top))], "anchoredPosition": [_num(offset), _num((bottom - top) / 2)]}


def laid(width=None, height=None, flex_w=None, flex_h=None):
    """A rectangle placed by its parent's layout group, with the sizes it asks for."""
    return {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
            "sizeDelta": [_num(width or 0), _num(height or 0)], "anchoredPosition": [0.0, 0.0]}


def element(node, width=None, height=None, flex_w=None, flex_h=None, ignore=False):
    fields = {}
    if width is not None:
        fields["preferredWidth"] = _num(width)
        fields["minWidth"] = _num(width)
    if height is not None:
        fields["preferredHeight"] = _num(height)
        fields["minHeight"] = _num(height)
    if flex_w is not None:
        fields["flexibleWidth"] = _num(flex_w)
    if flex_h is not None:
        fields["flexibleHeight"] = _num(flex_h)
    if ignore:
        fields["ignoreLayout"] = True
    return node.comp("LayoutElement", **fields)


# ---------------------------------------------------------------- graphics

def image(name, rect=None, color=WHITE, radius=0, sprite=None, raycast=False, children=None, active=True,
          outline=None, **extra):
    fields = {"color": color, "raycastTarget": raycast}
    if radius:
        fields["cornerRadius"] = _num(radius)
    if sprite:
        fields["sprite"] = sprite
    if outline:
        fields["outline"] = True
        fields["outlineColor"] = outline
    fields.update(extra)
    return Node(name, rect, children=children, active=active).comp("Image", **fields)


def label(name, rect=None, key=None, text=None, size=BODY_SIZE, color=INK, align="MiddleCenter", wrap=False,
          fit=True, rich=True, active=True, min_size=12):
    fields = {"fontSize": int(size), "color": color, "alignment": align, "raycastTarget": False}
    if key is not None:
        fields["textKey"] = key
    if text is not None:
        fields["text"] = text
    if wrap:
        fields["wrap"] = True
    if fit:
        fields["bestFit"] = True
        fields["bestFitMinSize"] = int(min(min_size, size))
        fields["bestFitMaxSize"] = int(size)
    if not rich:
        fields["richText"] = False
    return Node(name, rect, active=active).comp("Text", **fields)


def glyph(name, rect, icon, size=30, color=WHITE, active=True):
    return label(name, rect, text=GLYPH[icon], size=size, color=color, fit=False, rich=False, active=active)


def card(name, rect, color=CARD, radius=RADIUS, shadow=True, children=None, active=True, raycast=True):
    """A rounded card with a soft shadow: the container holds "Shadow" and "Bg" (drawn first), then the
    children given, or added later, on top of them."""
    node = Node(name, rect, active=active)
    if shadow:
        node.add(element(image("Shadow", stretch(-4, -8, -4, 2), color=SHADOW, radius=radius + 4), ignore=True))
    node.add(element(image("Bg", stretch(), color=color, radius=radius, raycast=raycast), ignore=True))
    for c in children or []:
        node.add(c)
    return node


def marker(name="RedPoint", pos=(-6, -6), active=False):
    """The red attention point at a control's top-right corner; its "!" tells it by shape as well."""
    point = image(name, at("tr", (22, 22), pos), color=RED, radius=11, active=active, outline=WHITE, outlineWidth=2.0)
    point.add(label("Mark", stretch(), text="!", size=16, color=WHITE, rich=False))
    return point


def bar(name, rect, fill=BAR_FILL, back=BAR_BG, amount=0.0, radius=None, text=None, text_size=SMALL_SIZE):
    """A horizontal fill bar: background, a filled image "Fill" and an optional centred "Text"."""
    h = rect["sizeDelta"][1] if rect["anchorMin"][1] == rect["anchorMax"][1] else 24
    r = radius if radius is not None else min(h / 2, 14)
    node = image(name, rect, color=back, radius=r)
    node.add(image("Fill", stretch(), color=fill, radius=r, type="Filled", fillMethod="Horizontal", fillAmount=_num(amount)))
    if text is not None:
        node.add(label("Text", stretch(6, 0, 6, 0), text=text, size=text_size, color=WHITE))
    return node


def ring(name, rect, fill=GOLD, back=BAR_BG, amount=0.0):
    """A radial fill (countdown rings)."""
    node = image(name, rect, color=back, radius=rect["sizeDelta"][0] / 2)
    node.add(image("Fill", stretch(), color=fill, radius=rect["sizeDelta"][0] / 2, type="Filled", fillMethod="Radial360",
                   fillAmount=_num(amount)))
    return node


# ---------------------------------------------------------------- controls

def button(name, rect, key=None, text=None, accent=GREEN, icon=None, size=BUTTON_SIZE, hold=False, radius=14,
           text_color=WHITE, active=True, interactable=True, icon_only=False):
    """A rounded button in an accent colour: a "Text" label, an optional "Icon" pictogram before it, a
    grey look for "not possible" (the Grayscale effect) and, with `hold`, repeats while held."""
    node = image(name, rect, color=accent, radius=radius, raycast=True, active=active)
    fields = {}
    if hold:
        fields.update(holdRepeat=True, repeatDelay=1.0, repeatInterval=0.2)
    if not interactable:
        fields["interactable"] = False
    node.comp("Button", **fields)
    node.comp("Grayscale", enabled=False)
    if icon_only and icon:
        node.add(glyph("Icon", stretch(), icon, size=size + 4, color=text_color))
        return node
    if icon:
        node.add(glyph("Icon", at("l", (size + 8, size + 8), (12, 0)), icon, size=size, color=text_color))
        node.add(label("Text", stretch(size + 22, 4, 10, 4), key=key, text=text, size=size, color=text_color))
    else:
        node.add(label("Text", stretch(10, 4, 10, 4), key=key, text=text, size=size, color=text_color))
    return node


def round_button(name, rect, icon, accent=BLUE, caption_key=None, caption=None, size=34, active=True, tip=True):
    """A round entry button with a pictogram, an optional caption under it and a hidden red marker."""
    w = rect["sizeDelta"][0]
    node = image(name, rect, color=accent, radius=w / 2, raycast=True, active=active, outline=WHITE, outlineWidth=3.0)
    node.comp("Button")
    node.comp("Grayscale", enabled=False)
    node.add(glyph("Icon", stretch(), icon, size=size))
    if caption_key is not None or caption is not None:
        cap = image("Caption", at("b", (w + 36, 26), (0, -14), pivot="t"), color=[0.12, 0.14, 0.2, 0.72], radius=13)
        cap.add(label("Text", stretch(6, 1, 6, 1), key=caption_key, text=caption, size=18, color=WHITE))
        node.add(cap)
    if tip:
        node.add(marker("RedPoint", pos=(-2, -2)))
    return node


def close_button(name="BtnClose", pos=(-14, -14)):
    return button(name, at("tr", (56, 56), pos), accent=RED, icon="close", icon_only=True, radius=28, size=26)


def toggle(name, rect, key=None, on_color=GREEN, off_color=GREY, is_on=False, group=None):
    """A switch: background, a "Checkmark" shown while on, a "Text" label."""
    node = image(name, rect, color=off_color, radius=rect["sizeDelta"][1] / 2 if rect["anchorMin"] == rect["anchorMax"] else 14,
                 raycast=True)
    fields = {"isOn": is_on, "graphic": ref("Checkmark")}
    if group:
        fields["group"] = ref(group)
    node.comp("Toggle", **fields)
    node.add(image("Checkmark", stretch(), color=on_color, radius=14))
    if key is not None:
        node.add(label("Text", stretch(8, 2, 8, 2), key=key, size=SMALL_SIZE, color=WHITE))
    return node


def slider(name, rect, min_value=0.0, max_value=1.0, value=0.0, whole=False, fill=GREEN):
    node = image(name, rect, color=BAR_BG, radius=12, raycast=True)
    node.add(Node("FillArea", stretch(0, 0, 0, 0)).add(image("Fill", stretch(), color=fill, radius=12)))
    node.add(Node("HandleArea", stretch(12, 0, 12, 0)).add(
        image("Handle", at("l", (36, 36)), color=WHITE, radius=18, outline=fill, outlineWidth=3.0)))
    node.comp("Slider", minValue=_num(min_value), maxValue=_num(max_value), value=_num(value), wholeNumbers=whole,
              fillRect=ref("FillArea/Fill"), handleRect=ref("HandleArea/Handle"))
    return node


# ---------------------------------------------------------------- containers

def vlist(name, rect, spacing=10, padding=(0, 0, 0, 0), align="UpperCenter", control_w=True, control_h=False,
          expand_w=True, children=None, fit=False):
    node = Node(name, rect, children=children)
    node.comp("VerticalLayoutGroup", spacing=_num(spacing), padding=[_num(p) for p in padding], childAlignment=align,
              childControlWidth=control_w, childControlHeight=control_h, childForceExpandWidth=expand_w,
              childForceExpandHeight=False)
    if fit:
        node.comp("ContentSizeFitter", verticalFit="PreferredSize")
    return node


def hlist(name, rect, spacing=10, padding=(0, 0, 0, 0), align="MiddleCenter", control_w=False, control_h=True,
          expand_h=True, children=None, fit=False):
    node = Node(name, rect, children=children)
    node.comp("HorizontalLayoutGroup", spacing=_num(spacing), padding=[_num(p) for p in padding], childAlignment=align,
              childControlWidth=control_w, childControlHeight=control_h, childForceExpandWidth=False,
              childForceExpandHeight=expand_h)
    if fit:
        node.comp("ContentSizeFitter", horizontalFit="PreferredSize")
    return node


def scroll(name, rect, vertical=True, spacing=12, padding=(8, 8, 8, 8), content=None):
    """A clipped scroll view whose "Viewport/Content" stacks its children (vertically or across)."""
    node = Node(name, rect)
    viewport = image("Viewport", stretch(), color=[1, 1, 1, 0], raycast=True).comp("RectMask")
    if vertical:
        inner = vlist("Content", hband("t", 0), spacing=spacing, padding=padding, fit=True)
    else:
        inner = hlist("Content", vband("l", 0), spacing=spacing, padding=padding, fit=True)
    for c in content or []:
        inner.add(c)
    viewport.add(inner)
    node.add(viewport)
    node.comp("ScrollView", content=ref("Viewport/Content"), horizontal=not vertical, vertical=vertical,
              movementType="Elastic", inertia=True)
    return node


def popup(form, width=POPUP_MAX, height=POPUP_MAX, title_key=None, title=None, close=True, close_on_dim=False,
          component_fields=None):
    """A popup form: the root carries the form's own component and the popup animation over a dim;
    "Content" is the card (title bar, "BtnClose"), children go into "Content/Body"."""
    root = Node(form, stretch()).comp("Canvas")
    root.comp(form, **(component_fields or {}))
    root.add(image("Dim", stretch(), color=DIM, raycast=True))
    content = card("Content", at("c", (width, height)))
    if title_key is not None or title is not None:
        head = image("Title", hband("t", 72, 0), color=TITLE_BAR, radius=RADIUS)
        head.add(image("Square", hband("b", 20), color=TITLE_BAR))
        head.add(label("Text", stretch(70, 6, 70, 6), key=title_key, text=title, size=TITLE_SIZE, color=WHITE))
        content.add(head)
        body_top = 80
    else:
        body_top = 16
    content.add(Node("Body", stretch(18, 18, 18, body_top)))
    if close:
        content.add(close_button())
    root.add(content)
    root.comp("PopupPanel", content=ref("Content"), dim=ref("Dim"), closeOnDimClick=close_on_dim)
    return root


def body(root):
    return root.child("Content").child("Body")


def view(form, component_fields=None, background=None):
    """A full-screen view: the form's component, the fade, and "SafeArea" for its content."""
    root = Node(form, stretch()).comp("Canvas")
    root.comp(form, **(component_fields or {}))
    if background:
        root.add(image("Bg", stretch(), color=background, raycast=True))
    root.add(Node("SafeArea", stretch()).comp("SafeArea"))
    root.comp("ViewPanel")
    return root


def top(form, component_fields=None):
    """A top-layer form: no animation of its own, content under "SafeArea"."""
    root = Node(form, stretch()).comp("Canvas")
    root.comp(form, **(component_fields or {}))
    root.add(Node("SafeArea", stretch()).comp("SafeArea"))
    return root


def safe(root):
    return root.child("SafeArea")


# ---------------------------------------------------------------- shared upgrade button

NORMAL_GREEN = "#00CB20"  # NormalBtn's face while the thing can be bought (grey "#808080" otherwise)


def normal_btn(name, rect, key=None, text=None, size=22, color=NORMAL_GREEN, active=True):
    """The shared upgrade button (C++ `NormalBtn`): the face holds to repeat (first after 1 s, then every
    0.2 s); "TxtOperate" is the action, "Cost" the price ("ImgCostIcon" pictogram, "TxtCostNum"), "Reward"
    a bonus badge at the top-right ("ImgRewardIcon", "TxtRewardNum") and "ImgLocked" the lock shown while
    a condition is unmet. The code sets icons, numbers, colour and status."""
    w, h = rect["sizeDelta"][0], rect["sizeDelta"][1]
    node = image(name, rect, color=color, radius=min(16, h / 3), raycast=True, active=active)
    node.comp("Button", holdRepeat=True, repeatDelay=1.0, repeatInterval=0.2)
    node.comp("NormalBtn")
    node.add(label("TxtOperate", hband("t", h * 0.46, -3, 6, 6), key=key, text=text, size=size, color=WHITE))
    cost = Node("Cost", hband("b", h * 0.5, 3, 6, 6))
    cost.add(label("ImgCostIcon", at("l", (size + 4, size + 4), (2, 0)), text=GLYPH["coin"], size=size, color=GOLD,
                   fit=False, rich=False))
    cost.add(label("TxtCostNum", stretch(size + 6, 0, 0, 0), text="0", size=size + 2, color=WHITE))
    node.add(cost)
    reward = image("Reward", at("tr", (84, 30), (12, 26)), color=WHITE, radius=15, outline=GOLD, outlineWidth=2.0,
                   active=False)
    reward.add(label("ImgRewardIcon", at("l", (24, 24), (6, 0)), text=GLYPH["diamond"], size=18, color=BLUE, fit=False,
                     rich=False))
    reward.add(label("TxtRewardNum", stretch(30, 0, 6, 0), text="+0", size=18, color=INK, align="MiddleLeft"))
    node.add(reward)
    node.add(glyph("ImgLocked", stretch(0, 0, 0, 0), "lock", size=min(34, h * 0.5), color=WHITE, active=False))
    return node
