#pragma once
// What the facility panels share: toasts, the get-money popup (or its stand-in), flying-currency
// effects from a widget, pictograms of buildings, shops and goods, and small widget helpers.
#include <string>
#include <string_view>

#include "config/GuideId.h"
#include "core/Enums.h"
#include "core/LoadResourceAgent.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Color.h"
#include "ui/ShownFrom.h"

namespace terminus {

class Text;
class Image;

namespace facilityui {

using terminus::ShownFrom;
// The current language (for ShownFrom inputs).
int Language();

// A form's template is shipped (forms built in parallel may still be missing).
bool FormExists(const std::string& form);
// A toast at `height` above the centre; the text is also logged ("Toast: ..."), so that scripts and
// tests see it when the toast form is not shipped.
void ShowToast(const std::string& text, float height = 0);
// Coins short: the get-money popup without its ad-free offer, or the "not enough coins" toast while
// that popup is not shipped.
void OpenGetMoney();
// The flying-currency effect from a widget's screen rectangle.
void RaiseCurrencyEffect(const SceneObject* from, EnumCurrency currency);
// An integer from the user data (an int, or text holding one); `fallback` otherwise.
int ParseUserData(const UserData& data, int fallback = 0);
bool IsGuideRunning(GuideId guide);

const char* BuildingGlyph(int roomId);
const char* BuildingColor(int roomId);
const char* ShopGlyph(int roomId);
const char* GoodsGlyph(int goodsId);
// Localized table names.
std::string ShopName(int roomId);
std::string GoodsName(int goodsId);
std::string GoodsDes(int goodsId);

Color Hex(const std::string& hex);
std::string Text(const std::string& key);
void SetActive(SceneObject* o, bool on);
void SetLabel(SceneObject* root, std::string_view path, const std::string& text);
terminus::Text* FindText(SceneObject* root, std::string_view path);
Image* FindImage(SceneObject* root, std::string_view path);

} // namespace facilityui
} // namespace terminus
