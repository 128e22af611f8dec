/*
 * Gathers the small services the facility panels call: opening the money popup, firing the
 * currency effect, reading user data, and finding pictograms, names and widgets. The functions
 * keep no state of their own and reach the managers at each call. Most look-ups here answer bad
 * input with a default, such as a fallback glyph, white or an empty string, instead of failing.
 */
#include "ui/facility/FacilityUi.h"

#include <charconv>
#include <string_view>

#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace terminus::facilityui {

bool FormExists(const std::string& form) {
    return MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath(form), AssetKind::Template);
}

void ShowToast(const std::string& text, float height) { MyGameEntry::UI().ShowToast(text, height); }

void OpenGetMoney() {
    if (FormExists("UIPopup_GetMoney")) MyGameEntry::UI().OpenUIForm("UIPopup_GetMoney", false, UserData(false));
    else ShowToast(Text("金币不足"));
}

void RaiseCurrencyEffect(const SceneObject* from, EnumCurrency currency) {
    // Without a widget, or when it has no RectTransform, the event is still fired with this
    // default rectangle, so the effect is not dropped.
    Event::UIRect rect;
    if (from) {
        if (const RectTransform* rt = from->GetComponent<RectTransform>()) {
            const UiRect r = UiSystem::ScreenRect(*rt);
            rect = {r.x, r.y, r.width, r.height};
        }
    }
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyEffectEventArgs::Create(rect, static_cast<int>(currency)));
}

int ParseUserData(const UserData& data, int fallback) {
    // any_cast matches the exact stored type only, so a room enum, a std::string and a C string
    // each need their own test. A stored long, for example, matches none of them and yields the
    // fallback.
    if (const int* i = std::any_cast<int>(&data)) return *i;
    if (const EnumRoomID* r = std::any_cast<EnumRoomID>(&data)) return static_cast<int>(*r);
    std::string_view text;
    if (const std::string* s = std::any_cast<std::string>(&data)) text = *s;
    else if (const char* const* c = std::any_cast<const char*>(&data)) text = *c ? *c : "";
    else return fallback;
    int value = fallback;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", " 12", "+12",
    // an empty text and an overflowing number all give the fallback. A null C string was turned
    // into an empty text above, so it ends here too.
    if (ec != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

bool IsGuideRunning(GuideId guide) {
    // The hook may be unset; that counts as no guide running.
    auto& hook = EconomyHooks::Get().IsGuideRunning;
    return hook && hook(guide);
}

// An id without a case of its own gets the same glyph as the transport station.
const char* BuildingGlyph(int roomId) {
    switch (static_cast<EnumRoomID>(roomId)) {
    case EnumRoomID::ShortDistanceBus: return "\uf207";
    case EnumRoomID::LongDistanceBus: return "\uf207";
    case EnumRoomID::Rail: return "\uf238";
    case EnumRoomID::HighRail: return "\uf239";
    case EnumRoomID::Ship: return "\uf21a";
    case EnumRoomID::OceanLiner: return "\uf13d";
    case EnumRoomID::Helicopter: return "\uf0fb";
    case EnumRoomID::Balloon: return "\uf0c2";
    case EnumRoomID::RegionalJet: return "\uf1d8";
    case EnumRoomID::Plane: return "\uf072";
    case EnumRoomID::Rocket: return "\uf135";
    case EnumRoomID::Security: return "\uf132";
    case EnumRoomID::Parking: return "\uf1b9";
    case EnumRoomID::TransportStation: return "\uf1ad";
    default: return "\uf1ad";
    }
}

const char* BuildingColor(int roomId) {
    static const char* kColors[] = {"#5B8DEF", "#4CBB62", "#F28B3B", "#A77BE8", "#3FB8F0", "#2E6FD8",
                                    "#E55A5A", "#F2A93B", "#48CCD4", "#6C7BEA", "#E56BB9"};
    // Ids 2 to 12 map onto the eleven entries, so 2 takes the first and 12 the last; any other id
    // gets the first colour. The bounds and the table must change together.
    if (roomId >= 2 && roomId <= 12) return kColors[roomId - 2];
    return "#5B8DEF";
}

const char* ShopGlyph(int roomId) {
    switch (static_cast<EnumRoomID>(roomId)) {
    case EnumRoomID::SuperMarket: return "\uf07a";
    case EnumRoomID::Coffee: return "\uf0f4";
    case EnumRoomID::Hamburger: return "\uf0f5";
    case EnumRoomID::Candy: return "\uf06b";
    case EnumRoomID::Milk: return "\uf0fc";
    case EnumRoomID::IceCream: return "\uf2dc";
    default: return "\uf07a";
    }
}

const char* GoodsGlyph(int goodsId) {
    static const char* kGlyphs[] = {"\uf0f4", "\uf0f5", "\uf06b", "\uf0fc", "\uf2dc", "\uf1fd", "\uf0e7", "\uf005"};
    // The last two decimal digits, counted from 1, choose the glyph, wrapping after eight: 1203
    // gives index 2, and 109 gives 8, which wraps to 0. An id ending in 00 gives -1, which is
    // raised to 0, as are negative ids.
    const int i = goodsId % 100 - 1;
    return kGlyphs[(i < 0 ? 0 : i) % 8];
}

// Shops share the name look-up of the transport buildings, so a shop's room id is passed straight
// through.
std::string ShopName(int roomId) { return DataTools::instance().GetTransportBuildingName(roomId); }

std::string GoodsName(int goodsId) {
    const GoodsItemConfig* row = GoodsConfig::GoodsItemConfigsDic().Find(goodsId);
    // The row holds a text key, which is translated here; an unknown id gives an empty string.
    return row ? Text(row->name) : std::string();
}

std::string GoodsDes(int goodsId) {
    const GoodsItemConfig* row = GoodsConfig::GoodsItemConfigsDic().Find(goodsId);
    return row ? Text(row->des) : std::string();
}

// A string that does not parse as a colour becomes white.
Color Hex(const std::string& hex) { return Color::FromHex(hex).value_or(Color::White()); }

int Language() { return ShownLanguage(); }

std::string Text(const std::string& key) { return TextManager::instance().GetText(key); }

void SetActive(SceneObject* o, bool on) {
    if (o && o->ActiveSelf() != on) o->SetActive(on);
}

// An empty path means the root itself. Unlike UIBase::Find, nothing is logged here when the object
// or its component is missing, so callers can probe for optional parts and must accept null.
terminus::Text* FindText(SceneObject* root, std::string_view path) {
    SceneObject* o = root ? (path.empty() ? root : root->Find(path)) : nullptr;
    return o ? o->GetComponent<terminus::Text>() : nullptr;
}

Image* FindImage(SceneObject* root, std::string_view path) {
    SceneObject* o = root ? (path.empty() ? root : root->Find(path)) : nullptr;
    return o ? o->GetComponent<Image>() : nullptr;
}

void SetLabel(SceneObject* root, std::string_view path, const std::string& text) {
    // A missing label is skipped silently.
    if (terminus::Text* t = FindText(root, path)) t->SetText(text);
}

} // namespace terminus::facilityui
