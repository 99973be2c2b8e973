/*
 * Shows a text in a browser control hosted by a child window laid over a dialog's placeholder, or
 * as plain text in the placeholder itself. ShowHtmlText creates the child window with the HtmlView
 * as its creation parameter. ViewerWindowProc stores the view at WM_NCCREATE; at WM_CREATE,
 * OnCreate builds the HtmlSite and browser, and LoadHtmlDocument wraps the text into a page in
 * global memory and loads it through a stream. The result lands in view.loaded, which ShowHtmlText
 * reads once creation returns to choose between the viewer and the plain-text fallback.
 */
#include "ui/html_view_win32.h"

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ole2.h>

#include "sfx/text_convert.h"
#include "support/memory.h"
#include "support/os_version.h"
#include "support/strings.h"
#include "ui/html_site_win32.h"
#include "ui/system_functions_win32.h"

namespace {

const char ViewerClassName[] = "MoqHtmlClassName";
// How long the browser may take to offer its document.
constexpr DWORD DocumentTimeoutMs = 10000;

// The pointer is stored at WM_NCCREATE; messages that come before it read null.
HtmlView* ViewOf(HWND window) {
  return reinterpret_cast<HtmlView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Windows 95 before build 1998 cannot read UTF-8 pages.
bool BrowserReadsUtf8() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // When the version cannot be read, UTF-8 is assumed to work.
  if (!GetVersionExA(&version)) return true;
  // On the Windows 9x platform the high word of the build number holds the version, so only the
  // low word is compared.
  return !(version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && (version.dwBuildNumber & 0xFFFF) < 1998);
}

// Re-encodes the ANSI document in `block` as UTF-8 behind a byte-order
// mark; on failure the header stops naming UTF-8.
void ConvertToUtf8(char* block, size_t size, char* charsetName) {
  // This only checks that the ANSI text converts at all. The wide buffer of 2 * size bytes holds
  // size units, at most one per input byte.
  const int units = MultiByteToWideChar(CP_ACP, 0, block, -1, nullptr, 0);
  wchar_t* wide = units > 0 ? static_cast<wchar_t*>(MemAlloc(2 * size)) : nullptr;
  bool converted = false;
  if (wide && MultiByteToWideChar(CP_ACP, 0, block, -1, wide, static_cast<int>(size)) > 0) {
    // Writing starts at block + 3 so the three mark bytes fit in front, within size - 3 bytes.
    converted = WideCharToMultiByte(CP_UTF8, 0, wide, -1, block + 3, static_cast<int>(size - 3),
                                    nullptr, nullptr) > 0;
  }
  MemFree(wide);
  if (converted) {
    block[0] = static_cast<char>(0xEF);
    block[1] = static_cast<char>(0xBB);
    block[2] = static_cast<char>(0xBF);
  } else {
    // "utf-8" in the meta tag becomes "_tf-8", so the unconverted ANSI text is not read as UTF-8.
    charsetName[0] = '_';
  }
}

bool LoadStreamIntoDocument(IWebBrowser2* browser, IStream* stream) {
  IDispatch* document = nullptr;
  // The time-out uses unsigned GetTickCount differences, which stay right across wrap-around:
  // start 0xFFFFFF00 and now 0x100 give 0x200, that is 512 ms.
  const DWORD start = GetTickCount();
  while (browser->get_Document(&document) != S_OK || !document) {
    document = nullptr;
    if (GetTickCount() - start > DocumentTimeoutMs) return false;
    MSG message;
    // Messages are dispatched while waiting so the browser can go on working; a quit message or an
    // error ends the wait with false.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (GetMessageA(&message, nullptr, 0, 0) <= 0) return false;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      // With nothing queued, a short sleep keeps the loop from spinning.
      Sleep(10);
    }
  }
  bool loaded = false;
  IPersistStreamInit* persist = nullptr;
  if (document->QueryInterface(HtmlIidPersistStreamInit, reinterpret_cast<void**>(&persist)) == S_OK) {
    persist->InitNew();
    loaded = persist->Load(stream) == S_OK;
    persist->Release();
  }
  document->Release();
  return loaded;
}

void LoadHtmlDocument(HtmlView& view, const char* text) {
  if (!view.browser) return;
  VARIANT empty = {};  // VT_EMPTY, as VariantInit leaves it
  BSTR blank = OnDemand::SysAllocString(L"about:blank");
  // Navigating to a blank page makes the browser create the document object that the text is
  // loaded into.
  const HRESULT navigated = view.browser->Navigate(blank, &empty, &empty, &empty, &empty);
  OnDemand::SysFreeString(blank);
  // A browser that cannot even open a blank page will not offer a
  // document either: no need to wait for one.
  if (FAILED(navigated)) return;

  const bool isHtml = LooksLikeHtml(text);
  const size_t size = HtmlBufferSize(StrLen(text));
  // GMEM_FIXED lets the pointer serve as the handle that CreateStreamOnHGlobal takes.
  char* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
  if (!block) return;
  const bool utf8 = BrowserReadsUtf8();
  StrCopy(block, "<html>");
  char* charsetName = nullptr;
  if (utf8) {
    StrCat(block, "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=");
    // charsetName points at the "u" of "utf-8", so ConvertToUtf8 can change the name if conversion
    // fails.
    charsetName = block + StrLen(block);
    StrCat(block, "utf-8\"></head>");
  }
  // The document's own "<html>" gives way to ours, which carries the
  // character set.
  if (const char* rest = AfterHtmlOpening(text)) {
    StrCat(block, rest);
  } else {
    StrCat(block, text);
    StrCat(block, "</html>");
  }
  if (!isHtml) PlainTextToHtml(block);
  if (utf8) ConvertToUtf8(block, size, charsetName);

  IStream* stream = nullptr;
  // With TRUE, the stream frees block on its last release; only a failed creation leaves it to be
  // freed here.
  if (OnDemand::CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
    GlobalFree(block);
    return;
  }
  // ShowHtmlText reads this flag after CreateWindowExA returns.
  view.loaded = LoadStreamIntoDocument(view.browser, stream);
  stream->Release();
}

// The browser control shows pages through the system's HTML document
// engine. Where that engine is missing the control still appears but never
// offers a document, and the viewer would wait its full time-out for
// nothing; asking for the engine's class first falls back at once.
bool HtmlEngineAvailable() {
  static const CLSID HtmlDocumentClass = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  IUnknown* factory = nullptr;
  if (OnDemand::CoGetClassObject(HtmlDocumentClass, CLSCTX_INPROC_SERVER, nullptr, HtmlIidUnknown,
                       reinterpret_cast<void**>(&factory)) != S_OK) {
    return false;
  }
  // Only the presence of the class matters, so the factory is released at once.
  factory->Release();
  return true;
}

void OnCreate(HWND window, HtmlView& view) {
  const int nt = NtMajorVersion();
  // When NtMajorVersion gives 1 to 4, or the engine is missing, no browser is made. loaded then
  // stays false and ShowHtmlText falls back to plain text.
  if (nt >= 1 && nt <= 4) return;
  if (!HtmlEngineAvailable()) return;
  view.window = window;
  view.site = HtmlSite::Create();
  if (!view.site) return;
  view.site->SetHostWindow(window);
  view.site->CreateBrowser(L"Shell.Explorer");
  view.site->ActivateBrowser(true);
  view.site->UiActivateBrowser();
  if (IUnknown* control = view.site->GetBrowser()) {
    if (control->QueryInterface(HtmlIidWebBrowser2, reinterpret_cast<void**>(&view.browser)) == S_OK) {
      view.browser->put_Offline(VARIANT_TRUE);
    } else {
      view.browser = nullptr;
    }
    control->Release();
  }
  // ShowHtmlText set view.text before creating the window, so the text is there during WM_CREATE.
  LoadHtmlDocument(view, view.text);
}

void OnDestroy(HtmlView& view) {
  if (view.browser) view.browser->Release();
  view.browser = nullptr;
  if (view.site) {
    // DestroyBrowser detaches the site from the control before the reference from Create is
    // dropped, so the site can reach zero and free itself.
    view.site->DestroyBrowser();
    view.site->Release();
  }
  view.site = nullptr;
}

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The HtmlView passed to CreateWindowExA is kept for the later messages.
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_CREATE:
      if (HtmlView* view = ViewOf(window)) OnCreate(window, *view);
      break;
    case WM_SIZE:
      if (HtmlView* view = ViewOf(window); view && view->site) {
        // The browser follows the window's client size: width in the low word of lParam, height in
        // the high word.
        view->site->SetBrowserRect(0, 0, LOWORD(lParam), HIWORD(lParam));
      }
      break;
    case WM_DESTROY:
      if (HtmlView* view = ViewOf(window)) OnDestroy(*view);
      break;
    default:
      break;
  }
  // Every message, WM_NCCREATE included, still reaches DefWindowProcA, whose answer to WM_NCCREATE
  // lets creation go on.
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterViewerClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  windowClass.lpfnWndProc = ViewerWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = ViewerClassName;
  RegisterClassExA(&windowClass);  // a repeated registration simply fails
}

// Without a browser the placeholder shows the text itself, rendered plain.
void ShowPlainText(HWND placeholder, const char* text) {
  ShowWindow(placeholder, SW_SHOW);
  const size_t length = StrLen(text);
  // HtmlBufferSize leaves room for PlainTextToHtml to grow the text in place.
  char* work = static_cast<char*>(MemAlloc(HtmlBufferSize(length)));
  if (!work) return;
  MemCopy(work, text, length + 1);
  if (!LooksLikeHtml(work)) PlainTextToHtml(work);
  // HtmlToPlainText returns a separate block, freed here after use.
  if (char* plain = HtmlToPlainText(work)) {
    SetWindowTextA(placeholder, plain);
    MemFree(plain);
  }
  MemFree(work);
}

}  // namespace

void ShowHtmlText(HtmlView& view, void* instance, void* placeholder, const char* text) {
  if (!view.oleInitialized) {
    // OLE is initialised once per view; the destructor pairs it with OleUninitialize.
    OnDemand::OleInitialize(nullptr);
    view.oleInitialized = true;
  }
  HWND control = static_cast<HWND>(placeholder);
  view.loaded = false;
  // The placeholder is hidden under the viewer; the fallback shows it again.
  ShowWindow(control, SW_HIDE);
  RegisterViewerClass(static_cast<HINSTANCE>(instance));
  view.instance = instance;
  view.text = text;

  HWND parent = GetParent(control);
  RECT rect;
  GetWindowRect(control, &rect);
  // Maps the placeholder's screen rectangle into the parent's client coordinates, its two corners
  // taken as two points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  // A viewer from an earlier call is destroyed before the new one is made.
  DestroyHtmlWindow(view);
  // The viewer sits one pixel in from each side. &view reaches WM_NCCREATE, and WM_CREATE loads
  // the document before this call returns.
  HWND window = CreateWindowExA(0, ViewerClassName, "", WS_CHILD, rect.left + 1, rect.top,
                                rect.right - rect.left - 2, rect.bottom - rect.top, parent, nullptr,
                                static_cast<HINSTANCE>(instance), &view);
  if (window) {
    view.window = window;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  if (view.loaded) return;
  // No document was loaded, so the viewer is removed and the placeholder shows the text instead.
  DestroyHtmlWindow(view);
  ShowPlainText(control, text);
}

void DestroyHtmlWindow(HtmlView& view) {
  if (view.window) DestroyWindow(static_cast<HWND>(view.window));
  view.window = nullptr;
}

HtmlView::~HtmlView() {
  DestroyHtmlWindow(*this);
  if (oleInitialized) OnDemand::OleUninitialize();
}
