// The names a screen reader speaks for the controls. The radio buttons and
// the check box have no text of their own (their captions are painted), and
// the push buttons' texts ("...", "-", "x", the spaced-out title) read badly,
// so every control is given its name by the system's dynamic annotation,
// which leaves its look and its window text as they are.
#include <initguid.h>  // before oleacc.h: the annotation's property ids are defined here

#include <oleacc.h>

#include "ui/main_window.h"

namespace {

struct ControlName {
    HWND WindowState::*handle;
    const wchar_t* name;
};

constexpr ControlName kControlNames[] = {
    {&WindowState::PathEdit, L"Path for files"},
    {&WindowState::BrowseButton, L"Browse"},
    {&WindowState::MaskEdit, L"Mask"},
    {&WindowState::ReplaceRadio, L"Replace"},
    {&WindowState::InsertBeforeRadio, L"Insert before"},
    {&WindowState::InsertAfterRadio, L"Insert after"},
    {&WindowState::CaseCheck, L"Case sensitivity"},
    {&WindowState::SearchEdit, L"Search pattern"},
    {&WindowState::ReplaceEdit, L"Replace pattern"},
    {&WindowState::FindReplaceButton, L"Find and replace"},
    {&WindowState::MinimizeButton, L"Minimize"},
    {&WindowState::CloseButton, L"Close"},
};

// Kept from naming to forgetting: the annotations are cleared through it
// before the controls go.
IAccPropServices* annotation_services = nullptr;
bool com_entered = false;

constexpr DWORD kClientObject = static_cast<DWORD>(OBJID_CLIENT);

}  // namespace

void name_controls_for_screen_readers() {
    // The names are the first COM the program uses; the thread enters its
    // apartment here, which the folder dialog wants as well.
    com_entered = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void**>(&annotation_services)))) {
        annotation_services = nullptr;
        return;
    }
    for (const ControlName& control : kControlNames) {
        annotation_services->SetHwndPropStr(window_state.*control.handle, kClientObject, CHILDID_SELF,
                                            PROPID_ACC_NAME, control.name);
    }
}

void forget_screen_reader_names() {
    if (annotation_services != nullptr) {
        for (const ControlName& control : kControlNames) {
            annotation_services->ClearHwndProps(window_state.*control.handle, kClientObject, CHILDID_SELF,
                                                &PROPID_ACC_NAME, 1);
        }
        annotation_services->Release();
        annotation_services = nullptr;
    }
    if (com_entered) ::CoUninitialize();
    com_entered = false;
}
