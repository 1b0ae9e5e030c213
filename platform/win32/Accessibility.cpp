// The system's headers first, as the backend has them (see SystemApi.h).
#include "platform/win32/SystemApi.h"

#include "platform/Accessibility.h"

#include "platform/Controls.h"
#include "platform/win32/Peers.h"

// The controls are the system's own windows, so Windows' screen readers read their texts
// without help; what the window adds (a name for an edit box, the count as a status line, the
// credit line as a link) goes on as annotations of those windows' accessible objects.

namespace {

IAccPropServices* Services() {
    static IAccPropServices* services = [] {
        IAccPropServices* made = nullptr;
        // Where the system offers no annotations, the windows stay as they are.
        if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IAccPropServices, reinterpret_cast<void**>(&made)))) {
            return static_cast<IAccPropServices*>(nullptr);
        }
        return made;
    }();
    return services;
}

}  // namespace

void Annotate(HWND window, long role, const std::wstring& name) {
    IAccPropServices* services = Services();
    if (!services || !window) {
        return;
    }
    if (role != 0) {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = role;
        services->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                              PROPID_ACC_ROLE, value);
    }
    if (!name.empty()) {
        services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_NAME, name.c_str());
    }
}

void AnnounceName(HWND window) {
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

void ExposeAsStatus(TLabel* label) {
    PeerOf(label).status = true;
    Annotate(WindowOf(label), ROLE_SYSTEM_STATUSBAR, {});
}

void ExposeAsLink(TLabel* label) {
    Annotate(WindowOf(label), ROLE_SYSTEM_LINK, {});
}
