// The dynamic annotation of a control's accessible name, and the little of
// COM that reaches it: the layer has one annotation service, and an
// annotated name becomes the name of the control's accessible object.
#include <oleacc.h>

#include "layer.h"

// Made-up values: only the layer compares them.
const CLSID CLSID_AccPropServices = {0x77696e33, 0x3267, 0x746b, {0x61, 0x63, 0x63, 0x70, 0x72, 0x6f, 0x70, 0x73}};
const IID IID_IAccPropServices = {0x77696e33, 0x3267, 0x746b, {0x69, 0x61, 0x63, 0x63, 0x70, 0x72, 0x6f, 0x70}};
const MSAAPROPID PROPID_ACC_NAME = {0x77696e33, 0x3267, 0x746b, {0x6e, 0x61, 0x6d, 0x65, 0x00, 0x00, 0x00, 0x00}};

namespace {

IAccPropServices the_services;

bool same_guid(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}

// The client area is the control itself: the only object the layer names.
w32::Window* annotated_control(HWND hwnd, DWORD idObject, DWORD idChild) {
    if (idObject != static_cast<DWORD>(OBJID_CLIENT) || idChild != CHILDID_SELF) return nullptr;
    return w32::find_window(hwnd);
}

}  // namespace

HRESULT IAccPropServices::SetHwndPropStr(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp,
                                         LPCWSTR str) {
    w32::Window* control = annotated_control(hwnd, idObject, idChild);
    if (control == nullptr || !same_guid(idProp, PROPID_ACC_NAME) || str == nullptr) return E_INVALIDARG;
    // wchar_t holds UTF-32 here.
    gchar* utf8 = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(str), -1, nullptr, nullptr, nullptr);
    if (utf8 == nullptr) return E_INVALIDARG;
    w32::set_accessible_name(*control, utf8);
    g_free(utf8);
    return S_OK;
}

HRESULT IAccPropServices::ClearHwndProps(HWND hwnd, DWORD idObject, DWORD idChild, const MSAAPROPID* paProps,
                                         int cProps) {
    w32::Window* control = annotated_control(hwnd, idObject, idChild);
    if (control == nullptr) return S_OK;
    for (int i = 0; i < cProps; ++i) {
        if (same_guid(paProps[i], PROPID_ACC_NAME)) w32::set_accessible_name(*control, "");
    }
    return S_OK;
}

ULONG IAccPropServices::Release() { return 1; }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return S_OK; }

void WINAPI CoUninitialize() {}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN, DWORD, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (!same_guid(rclsid, CLSID_AccPropServices)) return REGDB_E_CLASSNOTREG;
    if (!same_guid(riid, IID_IAccPropServices)) return E_NOINTERFACE;
    *ppv = &the_services;
    return S_OK;
}
