/*
 * Implements HtmlSite, the COM host of an embedded browser control, with reference counting done
 * by hand on a block from MemAlloc. CreateBrowser makes the control and sets this object as its
 * client site. SetBrowserRect, ActivateBrowser and UiActivateBrowser then place and activate it
 * through IOleObject and IOleInPlaceObject, which are asked for again on each call. DestroyBrowser
 * undoes all of this. The site's own interface methods tell the control its host window and frame
 * and decline the rest.
 */
#include "ui/html_site_win32.h"

#include <new>

#include <ocidl.h>

#include "support/memory.h"
#include "ui/system_functions_win32.h"

const IID HtmlIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID HtmlIidOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID HtmlIidOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID HtmlIidPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID HtmlIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

namespace {

const IID IidOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IidOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IidOleInPlaceFrame = {0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace

// Placement new into MemAlloc memory pairs with the explicit destructor call and MemFree in
// Release. Returns null when the allocation fails.
HtmlSite* HtmlSite::Create() {
  void* block = MemAlloc(sizeof(HtmlSite));
  return block ? new (block) HtmlSite() : nullptr;
}

// Runs only from the last Release. It drops a control that DestroyBrowser has not already
// released.
HtmlSite::~HtmlSite() {
  if (control_) control_->Release();
}

// On success the returned interface carries its own reference, so every caller releases it.
void* HtmlSite::ControlInterface(REFIID iid) {
  void* result = nullptr;
  if (!control_ || control_->QueryInterface(iid, &result) != S_OK) return nullptr;
  return result;
}

void HtmlSite::CreateBrowser(const wchar_t* progId) {
  CLSID classId;
  if (OnDemand::CLSIDFromProgID(progId, &classId) != S_OK) return;
  if (OnDemand::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                 HtmlIidUnknown, reinterpret_cast<void**>(&control_)) != S_OK) {
    // A failed call may still have written the out parameter, so control_ is cleared to keep later
    // calls off it.
    control_ = nullptr;
    return;
  }
  if (auto* object = static_cast<IOleObject*>(ControlInterface(HtmlIidOleObject))) {
    // By COM convention the control now holds a reference to this site. DestroyBrowser's
    // SetClientSite(nullptr) hands it back; without that the site's count never reaches zero.
    object->SetClientSite(this);
    object->Release();
  }
  if (auto* persist = static_cast<IPersistStreamInit*>(ControlInterface(HtmlIidPersistStreamInit))) {
    persist->InitNew();
    persist->Release();
  }
}

void HtmlSite::DestroyBrowser() {
  // The order is: close without saving, detach the site, leave UI and in-place activity, and only
  // then drop the control.
  if (auto* object = static_cast<IOleObject*>(ControlInterface(HtmlIidOleObject))) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
  }
  if (auto* inPlace = static_cast<IOleInPlaceObject*>(ControlInterface(HtmlIidOleInPlaceObject))) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  if (control_) control_->Release();
  control_ = nullptr;
}

void HtmlSite::SetBrowserRect(LONG left, LONG top, LONG right, LONG bottom) {
  // rect_ is also kept for DoVerb, which passes it as the place of activation.
  rect_ = {left, top, right, bottom};
  if (auto* inPlace = static_cast<IOleInPlaceObject*>(ControlInterface(HtmlIidOleInPlaceObject))) {
    inPlace->SetObjectRects(&rect_, &rect_);
    inPlace->Release();
  }
}

void HtmlSite::DoVerb(LONG verb) {
  if (auto* object = static_cast<IOleObject*>(ControlInterface(HtmlIidOleObject))) {
    // This site is the active site and hostWindow_ the parent, so SetHostWindow must come before
    // any activation.
    object->DoVerb(verb, nullptr, this, 0, hostWindow_, &rect_);
    object->Release();
  }
}

void HtmlSite::ActivateBrowser(bool show) {
  // The control is activated in place first; OLEIVERB_SHOW follows only when asked for.
  DoVerb(OLEIVERB_INPLACEACTIVATE);
  if (show) DoVerb(OLEIVERB_SHOW);
}

void HtmlSite::UiActivateBrowser() {
  DoVerb(OLEIVERB_UIACTIVATE);
}

IUnknown* HtmlSite::GetBrowser() {
  // The caller gets its own reference and must release it.
  if (control_) control_->AddRef();
  return control_;
}

HRESULT HtmlSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered with the IOleClientSite pointer, so every request for it yields the same
  // address, as COM identity requires.
  if (IsEqualIID(iid, IidOleClientSite) || IsEqualIID(iid, HtmlIidUnknown)) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IidOleInPlaceSite)) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IidOleInPlaceFrame)) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IidDispatch)) {
    *out = static_cast<IDispatch*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Each successful answer adds a reference that the caller releases.
  AddRef();
  return S_OK;
}

ULONG HtmlSite::AddRef() {
  return static_cast<ULONG>(++refCount_);
}

ULONG HtmlSite::Release() {
  // The count starts at 1 from Create. At 0 the object destroys and frees itself, so it must not
  // be touched after the last Release.
  const LONG count = --refCount_;
  if (count == 0) {
    this->~HtmlSite();
    MemFree(this);
  }
  return static_cast<ULONG>(count);
}

// Saving, monikers and a container are declined; ShowObject and OnShowWindow succeed without doing
// anything.
HRESULT HtmlSite::SaveObject() { return E_NOTIMPL; }
HRESULT HtmlSite::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
HRESULT HtmlSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
HRESULT HtmlSite::ShowObject() { return S_OK; }
HRESULT HtmlSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT HtmlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT HtmlSite::GetWindow(HWND* window) {
  // With no live host window there is nothing to give, and S_FALSE is returned.
  if (!IsWindow(hostWindow_)) return S_FALSE;
  *window = hostWindow_;
  return S_OK;
}
HRESULT HtmlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT HtmlSite::CanInPlaceActivate() { return S_OK; }
HRESULT HtmlSite::OnInPlaceActivate() { return S_OK; }
HRESULT HtmlSite::OnUIActivate() { return S_OK; }

HRESULT HtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                   LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame handed out is this object, with a reference for the caller to release.
  AddRef();
  *document = nullptr;
  RECT client = {0, 0, 0, 0};
  // The control gets the host window's whole client area, and the same rectangle as its clip.
  GetClientRect(hostWindow_, &client);
  *position = {0, 0, client.right, client.bottom};
  *clip = *position;
  frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
  frameInfo->fMDIApp = FALSE;
  frameInfo->hwndFrame = hostWindow_;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

// Scrolling, undo and UI deactivation are declined; in-place deactivation and position changes are
// accepted without action.
HRESULT HtmlSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT HtmlSite::OnUIDeactivate(BOOL) { return E_NOTIMPL; }
HRESULT HtmlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT HtmlSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT HtmlSite::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT HtmlSite::OnPosRectChange(LPCRECT) { return S_OK; }

// Borders and menus are declined; status text is accepted and dropped.
HRESULT HtmlSite::GetBorder(LPRECT) { return E_NOTIMPL; }
HRESULT HtmlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return E_NOTIMPL; }
HRESULT HtmlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT HtmlSite::SetMenu(HMENU, HOLEMENU, HWND) { return E_NOTIMPL; }
HRESULT HtmlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT HtmlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT HtmlSite::EnableModeless(BOOL) { return E_NOTIMPL; }
HRESULT HtmlSite::TranslateAccelerator(LPMSG, WORD) { return S_OK; }

HRESULT HtmlSite::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT HtmlSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
// Every name is unknown; the first slot is marked DISPID_UNKNOWN when one is given.
HRESULT HtmlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  if (ids) ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}
// No dispatch member exists, whatever is asked for.
HRESULT HtmlSite::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}
