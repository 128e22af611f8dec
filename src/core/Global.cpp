/*
 * Sets the build-dependent flags and links IsSaveDate to the preference store; the constructor
 * does not read the preference, so InitIsSaveDate must run to apply it.
 */
#include "core/Global.h"

#include "core/PlayerPrefs.h"
#include "platform/context/Context.h"

namespace terminus {

Global::Global() {
#ifdef TERMINUS_DEBUG_BUILD
    IsDebug = true;
#endif
    Version = TERMINUS_VERSION;
}

Global& Global::Get() { return Context::Current().Get<Global>(); }

void Global::SetIsSaveDate(bool isSaveDate) {
    IsSaveDate = isSaveDate;
    PlayerPrefs::Get().SetInt("IsSaveDate", isSaveDate ? 1 : 0);
}

// Any stored value other than 1, such as 0 or 2, gives false.
void Global::InitIsSaveDate() { IsSaveDate = PlayerPrefs::Get().GetInt("IsSaveDate", 1) == 1; }

} // namespace terminus
