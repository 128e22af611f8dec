/*
 * Supplies the text manager's current language as a comparable plain integer.
 */
#include "ui/ShownFrom.h"

#include "config/TextManager.h"

namespace terminus {

int ShownLanguage() { return static_cast<int>(TextManager::instance().CurLanguageType()); }

} // namespace terminus
