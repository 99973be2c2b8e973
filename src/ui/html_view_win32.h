// HtmlView shows a text (the start dialog's introduction, the licence) as a
// web page over a placeholder control of a dialog: a child window of class
// "MoqHtmlClassName" hosts the system's web browser control through
// HtmlSite and loads the text from memory, as HTML or turned into HTML.
// When the browser cannot be had, the placeholder itself shows a plain-text
// rendering of the same text.
#pragma once

class HtmlSite;
struct IWebBrowser2;

class HtmlView {
public:
  HtmlView() = default;
  HtmlView(const HtmlView&) = delete;
  HtmlView& operator=(const HtmlView&) = delete;
  // Destroys the window and undoes the OLE initialisation made by this view.
  ~HtmlView();

  void* instance = nullptr;  // the module the window class is registered for
  void* window = nullptr;    // the viewer's child window
  HtmlSite* site = nullptr;
  IWebBrowser2* browser = nullptr;
  const char* text = nullptr;  // the caller's text while it is being shown
  bool oleInitialized = false;
  bool loaded = false;  // the last show call loaded the document
};

// Shows `text` (zero-terminated, ANSI) over the control `placeholder` (an
// HWND) of a dialog; `instance` is the module (HINSTANCE). The caller keeps
// the text alive during the call and frees it afterwards.
void ShowHtmlText(HtmlView& view, void* instance, void* placeholder, const char* text);

// Destroys the viewer's window, if any; the placeholder stays as it is.
void DestroyHtmlWindow(HtmlView& view);
