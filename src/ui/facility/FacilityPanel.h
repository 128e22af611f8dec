#pragma once
// A base for the facility panels: widget look-ups below the form's root, event subscriptions that end
// with the form, the language broadcast, and the shared button status from an operation's query.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "core/Outcome.h"
#include "platform/context/Context.h"
#include "platform/time/Timers.h"
#include "ui/UIBase.h"
#include "ui/widgets/NormalBtn.h"

namespace terminus {

// The button status that an operation's query answer means. AtCap is shown by hiding the button.
CommonBtnStatus StatusOf(const Outcome& query);

// The panels' refusals: an unmet condition is toasted (at `toastHeight`), short coins open the
// get-money popup, short diamonds toast "钻石不足". True when the outcome was a refusal.
bool ShowRefusal(const Outcome& outcome, float toastHeight);

template <class Base> class FacilityForm : public Base {
public:
    void OnDestroy() override {
        if (Context* ctx = Context::TryCurrent()) {
            if (EventPool* pool = ctx->Find<EventPool>()) pool->UnsubscribeAll(this);
            if (EventManager* events = ctx->Find<EventManager>()) events->OnChangeLanguage.RemoveEventHandler(this);
        }
        Base::OnDestroy();
    }

protected:
    SceneObject* Obj(std::string_view path) const { return this->FindObject(path); }
    NormalBtn* Btn(std::string_view path) const { return this->template Find<NormalBtn>(path); }
    void Listen(int eventId, std::function<void(const GameEventArgs&)> handler) {
        MyGameEntry::Event().Subscribe(eventId, this, [h = std::move(handler)](void*, const GameEventArgs& e) { h(e); });
    }
    void Unlisten(int eventId) { MyGameEntry::Event().Unsubscribe(eventId, this); }
    void ListenLanguage(std::function<void()> handler) { EventManager::Get().OnChangeLanguage.AddEventHandler(this, std::move(handler)); }
    TimerOwner _timerOwner;
};

} // namespace terminus
