/*
 * Shows the window's client area to MSAA screen readers through a hand-written IAccessible with
 * fixed child ids. Ids 1 to 9 are the cells, 10 is the notification, and each later id is one
 * text. MsaaScreen holds one reference and passes each page's words to Take, which copies them and
 * reports what changed. MsaaScreen then raises a WinEvent for each change, and readers come back
 * to ask for names, roles, states and places. These answers come only from Take's copies. On
 * destruction the object is detached and disconnected, so most calls that still arrive fail.
 */
#include "display/platform/msaa_screen.h"

#include <oleacc.h>

#include <array>
#include <vector>

#include "display/platform/win32_system_dlls.h"

namespace {

// Children by id: 1 to 9 the cells in reading order, then the notification, then the texts.
constexpr long kCells = 9;
// The notification is id 10; with texts, the first text is id 11.
constexpr long kNotice = kCells + 1;
constexpr long kFirstText = kNotice + 1;

std::wstring Wide(const std::string& utf8) {
  // An empty string is returned at once, because a length of 0 would make MultiByteToWideChar
  // fail.
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// A child id, or -1 for a VARIANT that names none.
long ChildOf(const VARIANT& child) {
  // Any VARIANT that is not VT_I4 gives -1, which Valid rejects.
  return child.vt == VT_I4 ? child.lVal : -1;
}

HRESULT Text(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // The BSTR is allocated here, and the reader who asked becomes its owner.
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT None(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // S_FALSE with a null BSTR is how MSAA says the element has no such property.
  return S_FALSE;
}

}  // namespace

// The client area and its children as simple elements, named from the words last shown.
class ScreenAccessible final : public IAccessible {
 public:
  ScreenAccessible(HWND window, std::wstring title) : window_(window), title_(std::move(title)) {}

  // Once window_ is null, Valid, get_accChildCount, get_accParent, get_accFocus and accHitTest all
  // fail.
  void Detach() { window_ = nullptr; }

  // The words as a reader gets them; returns what to raise: the ids whose names changed,
  // whether children came or went, and whether the notification has news.
  struct Changes {
    std::vector<long> renamed;
    bool reordered = false;
    bool said = false;
  };
  // Example: a page with two texts after one with three renames any differing text among the first
  // two and sets reordered, because id 13 has gone.
  Changes Take(const ScreenWords& words, const std::vector<std::string>& news) {
    Changes changes;
    std::vector<std::wstring> names;
    for (int cell = 0; cell < kCells; ++cell) names.push_back(Wide(CellName(words, cell)));
    for (long id = 1; id <= kCells; ++id) {
      // On the first Take names_ is empty, so all nine cells count as renamed.
      if (names_.size() < static_cast<std::size_t>(kCells) || names_[id - 1] != names[id - 1])
        changes.renamed.push_back(id);
    }
    names_ = std::move(names);
    std::vector<std::wstring> texts;
    for (const std::string& text : words.texts) texts.push_back(Wide(text));
    // Only texts at the same index in both pages are compared; texts that were added or removed
    // are covered by reordered instead.
    for (std::size_t i = 0; i < std::min(texts.size(), texts_.size()); ++i) {
      if (texts[i] != texts_[i]) changes.renamed.push_back(kFirstText + static_cast<long>(i));
    }
    changes.reordered = texts.size() != texts_.size();
    texts_ = std::move(texts);
    places_ = words.places;
    // Empty news keeps the previous notice, so Say can repeat it.
    if (!news.empty()) {
      std::string said;
      // The news items are joined one per line: {"a", "b"} becomes "a\nb".
      for (const std::string& item : news) said += (said.empty() ? "" : "\n") + item;
      notice_ = Wide(said);
      changes.said = true;
    }
    return changes;
  }

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    // IDispatch and IUnknown get the same pointer, because IAccessible derives from both.
    if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counter is not atomic; the header keeps every call on the window's thread.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: readers use the interface's own methods.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // Reporting no type info makes readers call the vtable directly, not through Invoke.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!window_) return E_FAIL;
    // The function is looked up once for the whole process, and only in System32.
    static const auto from_window = System32Function<decltype(AccessibleObjectFromWindow)>(
        L"oleacc.dll", "AccessibleObjectFromWindow");
    if (!from_window) return E_FAIL;
    // The parent is the standard accessible object of the window itself.
    return from_window(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                       reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = window_ ? Count() : 0;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The children are simple elements with no object of their own. S_FALSE tells a reader to ask
    // this object with the child's id instead.
    return Valid(child) && ChildOf(child) != CHILDID_SELF ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!Valid(child)) return name ? (*name = nullptr, E_INVALIDARG) : E_POINTER;
    const long id = ChildOf(child);
    // Valid has already held id between 0 and Count(), so every index below is in range.
    if (id == CHILDID_SELF) return Text(title_, name);
    if (id <= kCells) return Text(names_[id - 1], name);
    if (id == kNotice) return Text(notice_, name);
    // Example: id 12 maps to texts_[1].
    return Text(texts_[id - kFirstText], name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Valid(child) ? None(value) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!Valid(child)) return E_INVALIDARG;
    const long id = ChildOf(child);
    // Only cells have a description; the notification and the texts get S_FALSE.
    if (id >= 1 && id <= kCells) return Text(Wide(CellDescription(id - 1)), description);
    return None(description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Number(child, role, [](long id) {
      return id == CHILDID_SELF ? ROLE_SYSTEM_CLIENT
             : id <= kCells     ? ROLE_SYSTEM_CELL
             : id == kNotice    ? ROLE_SYSTEM_ALERT
                                : ROLE_SYSTEM_STATICTEXT;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Number(child, state, [this](long id) -> long {
      // Only the notification uses focused, because get_accFocus reports it as the focused child.
      const long focused = GetFocus() == window_ ? STATE_SYSTEM_FOCUSED : 0;
      if (id == CHILDID_SELF) return STATE_SYSTEM_FOCUSABLE;
      // The news has the focus while the window has it.
      if (id == kNotice)
        return STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | focused |
               (notice_.empty() ? STATE_SYSTEM_INVISIBLE : 0);
      // Cells and texts are read-only and cannot take the focus.
      return STATE_SYSTEM_READONLY;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return Valid(child) ? None(help) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    // Every help topic is 0, and the file is reported as absent.
    if (topic) *topic = 0;
    return Valid(child) ? None(file) : E_INVALIDARG;
  }
  // A cell's key sets a cross into it.
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (!Valid(child)) return E_INVALIDARG;
    const long id = ChildOf(child);
    // The shortcut is the cell's description from its seventh character on.
    if (id >= 1 && id <= kCells) return Text(Wide(CellDescription(id - 1)).substr(6), shortcut);
    return None(shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    // The focus is reported on the notification only while the window holds the keyboard focus;
    // otherwise the VARIANT stays VT_EMPTY.
    if (window_ && GetFocus() == window_) {
      focus->vt = VT_I4;
      focus->lVal = kNotice;
    }
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    // A VT_EMPTY VARIANT with S_OK means nothing is selected.
    VariantInit(selection);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return Valid(child) ? None(action) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    // All four outputs are zeroed before any check, so they are set even on failure.
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!Valid(child)) return E_INVALIDARG;
    RECT area{};
    if (!GetClientRect(window_, &area)) return E_FAIL;
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    const long id = ChildOf(child);
    // Each page pixel covers a whole number of screen pixels: a client area 900 wide over a page
    // 300 wide gives 3. An area narrower than the page still uses 1.
    const long scale = area.right / PageWidth > 0 ? area.right / PageWidth : 1;
    *left = origin.x;
    *top = origin.y;
    if (id == CHILDID_SELF) {
      *width = area.right;
      *height = area.bottom;
      return S_OK;
    }
    // A cell where its mark shows, a text where its letters are; the news is shown nowhere.
    PageBox box;
    if (id <= kCells) box = CellBox(id - 1);
    // A text with no place recorded for it keeps the default box.
    if (id >= kFirstText && static_cast<std::size_t>(id - kFirstText) < places_.size())
      box = places_[id - kFirstText];
    *left += box.left * scale;
    *top += box.top * scale;
    *width = (box.right - box.left) * scale;
    *height = (box.bottom - box.top) * scale;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return DISP_E_MEMBERNOTFOUND;
  }
  // Hit testing resolves only to cells or the client itself. When cells overlap, the last cell
  // containing the point wins.
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!window_) return E_FAIL;
    POINT point{x, y};
    ScreenToClient(window_, &point);
    RECT area{};
    GetClientRect(window_, &area);
    // S_FALSE with VT_EMPTY means the point lies outside the client area.
    if (!PtInRect(&area, point)) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    for (long id = 1; id <= kCells; ++id) {
      long left, top, width, height;
      VARIANT cell{};
      cell.vt = VT_I4;
      cell.lVal = id;
      // accLocation gives screen coordinates, the same space as x and y.
      accLocation(&left, &top, &width, &height, cell);
      if (x >= left && x < left + width && y >= top && y < top + height) child->lVal = id;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // The destructor is private, so only Release can delete the object, when the count reaches 0.
  ~ScreenAccessible() = default;

  // Count is the nine cells, the notification and one id per text.
  long Count() const { return kNotice + static_cast<long>(texts_.size()); }

  // A number about a child (its role, its state), as MSAA hands numbers out.
  template <typename Of>
  HRESULT Number(const VARIANT& child, VARIANT* out, Of of) const {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (!Valid(child)) return E_INVALIDARG;
    out->vt = VT_I4;
    out->lVal = of(ChildOf(child));
    return S_OK;
  }

  // Whether a reader's VARIANT names this object or one of its children; a window that
  // has gone names nothing.
  bool Valid(const VARIANT& child) const {
    const long id = ChildOf(child);
    // names_ has nine entries only after a Take. The constructor of MsaaScreen makes one, so a
    // fresh object already answers.
    return window_ && names_.size() == static_cast<std::size_t>(kCells) && id >= 0 && id <= Count();
  }

  // The count starts at 1, the reference MsaaScreen holds.
  ULONG references_ = 1;
  HWND window_;
  const std::wstring title_;
  std::vector<std::wstring> names_;
  std::vector<std::wstring> texts_;
  std::vector<PageBox> places_;  // of texts_
  std::wstring notice_;
};

// The first Take compares the words against empty words, so the notification starts with the news
// of the page first shown.
MsaaScreen::MsaaScreen(HWND window, const std::string& title, const ScreenWords& shown)
    : window_(window), accessible_(new ScreenAccessible(window, Wide(title))), shown_(shown) {
  accessible_->Take(shown, NewsBetween(ScreenWords{}, shown));
}

MsaaScreen::~MsaaScreen() {
  // The object is detached before it is disconnected, so a call already inside it fails instead of
  // using the window.
  accessible_->Detach();
  // This cuts the references held by readers in other processes, and their later calls fail in
  // COM.
  CoDisconnectObject(accessible_, 0);
  // This releases MsaaScreen's own reference; the object survives only while a local reader still
  // holds one.
  accessible_->Release();
}

LRESULT MsaaScreen::Answer(WPARAM flags) {
  // Without oleacc.dll in System32 there is no screen reader to answer: 0 is no answer.
  static const auto from_object =
      System32Function<decltype(LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
  // A result of 0 tells the window to pass WM_GETOBJECT on as unanswered.
  return from_object ? from_object(IID_IAccessible, flags, accessible_) : 0;
}

void MsaaScreen::Show(const ScreenWords& words) {
  // The news must be computed against shown_ before shown_ is overwritten, or it would always be
  // empty.
  const ScreenAccessible::Changes changes = accessible_->Take(words, NewsBetween(shown_, words));
  shown_ = words;
  for (const long id : changes.renamed)
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, id);
  if (changes.reordered) NotifyWinEvent(EVENT_OBJECT_REORDER, window_, OBJID_CLIENT, CHILDID_SELF);
  // The notification is raised only when news was taken, after the renames and the reorder.
  if (changes.said) Say();
}

void MsaaScreen::Focused() {
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window_, OBJID_CLIENT, kNotice);
}

void MsaaScreen::Say() {
  // The name change comes before the alert, so a reader that fetches the name on the alert already
  // gets the new text.
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, kNotice);
  NotifyWinEvent(EVENT_SYSTEM_ALERT, window_, OBJID_CLIENT, kNotice);
}
