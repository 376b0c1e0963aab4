#pragma once
// The dynamic annotation of a window's accessible properties, and the COM
// calls that reach it, as far as the program uses them. On Linux an
// annotated name becomes the control's name for the desktop's screen readers.
#include <windows.h>

typedef int HRESULT;
typedef wchar_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef struct IUnknown IUnknown;
typedef IUnknown* LPUNKNOWN;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

typedef struct _GUID {
    unsigned int Data1;
    unsigned short Data2;
    unsigned short Data3;
    unsigned char Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef GUID MSAAPROPID;
#define REFIID const IID&
#define REFCLSID const CLSID&

#define COINIT_APARTMENTTHREADED 0x2
#define CLSCTX_INPROC_SERVER 0x1

#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
#define CHILDID_SELF 0

extern const CLSID CLSID_AccPropServices;
extern const IID IID_IAccPropServices;
extern const MSAAPROPID PROPID_ACC_NAME;

// Only the calls the program makes; the layer has the one instance.
struct IAccPropServices {
    HRESULT SetHwndPropStr(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, LPCWSTR str);
    HRESULT ClearHwndProps(HWND hwnd, DWORD idObject, DWORD idChild, const MSAAPROPID* paProps, int cProps);
    ULONG Release();
};

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize();
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
