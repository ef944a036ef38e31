#include "win32/app/grid_accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include <string>
#include <string_view>

#include "core/text/secure_wipe.h"
#include "core/ui/grid_accessibility.h"
#include "win32/app/deferred_dll.h"
#include "win32/app/wide_text.h"

namespace tessaly::win32 {

namespace {

HRESULT Text(std::string_view gbk, BSTR* out) {
  if (!out) return E_POINTER;
  std::wstring text = Wide(gbk);
  WipeOnExit<std::wstring> wipe(text);
  *out = deferred::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT Nothing(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_FALSE;
}

HRESULT Number(long value, VARIANT* out) {
  out->vt = VT_I4;
  out->lVal = value;
  return S_OK;
}

HRESULT Empty(VARIANT* out) {
  out->vt = VT_EMPTY;
  return S_FALSE;
}

// Called by a screen reader, in this process or through COM from its own, always on the
// interface thread (the grid's apartment), between two messages of that thread.
class GridAccessibleObject final : public IAccessible {
 public:
  explicit GridAccessibleObject(const GridAccessSource* source) : source_(source) {}
  void Disconnect() { source_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // Clients use IAccessible's own methods; its IDispatch side has no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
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

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!source_) return RPC_E_DISCONNECTED;
    return deferred::AccessibleObjectFromWindow(source_->grid, static_cast<DWORD>(OBJID_WINDOW),
                                                __uuidof(IDispatch),
                                                reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    if (!source_) return RPC_E_DISCONNECTED;
    *count = access::CellChildCount(*source_->model);
    return S_OK;
  }
  // The cells are simple children: the table itself answers for them by their ids.
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    int row = 0, col = 0;
    const HRESULT hr = CellOf(child, row, col);
    return hr == S_OK ? S_FALSE : hr;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    int row = 0, col = 0;
    const HRESULT hr = CellOf(child, row, col);
    if (hr == S_FALSE) return Text(source_->card_name(), name);
    if (hr != S_OK) return hr;
    return Text(access::CellName(*source_->model, row, col), name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    int row = 0, col = 0;
    const HRESULT hr = CellOf(child, row, col);
    if (hr != S_OK) return hr == S_FALSE ? Nothing(value) : hr;
    std::string text = access::CellValue(*source_->model, row, col);
    WipeOnExit<std::string> wipe(text);
    return Text(text, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return NothingFor(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    int row = 0, col = 0;
    const HRESULT hr = CellAnswering(child, role, row, col);
    if (FAILED(hr)) return hr;
    return Number(hr == S_FALSE ? ROLE_SYSTEM_TABLE : ROLE_SYSTEM_CELL, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    int row = 0, col = 0;
    const HRESULT hr = CellAnswering(child, state, row, col);
    if (FAILED(hr)) return hr;
    const CardGrid& model = *source_->model;
    const bool focused = GetFocus() == source_->grid;
    long bits = 0;
    if (hr == S_FALSE) {
      bits = STATE_SYSTEM_FOCUSABLE | (focused ? STATE_SYSTEM_FOCUSED : 0);
      if (!IsWindowVisible(source_->grid)) bits |= STATE_SYSTEM_INVISIBLE;
      return Number(bits, state);
    }
    bits = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (row == model.CursorRow() && col == model.CursorColumn())
      bits |= STATE_SYSTEM_SELECTED | (focused ? STATE_SYSTEM_FOCUSED : 0);
    if (model.CellAt(row, col)->masked) bits |= STATE_SYSTEM_PROTECTED;
    if (!model.InPlaceEditing()) bits |= STATE_SYSTEM_READONLY;
    return Number(bits, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return NothingFor(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (topic) *topic = 0;
    return Nothing(file);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return NothingFor(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    focus->vt = VT_EMPTY;
    if (!source_) return RPC_E_DISCONNECTED;
    if (GetFocus() != source_->grid) return Empty(focus);
    const long current = CurrentChild();
    return Number(current ? current : CHILDID_SELF, focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    selection->vt = VT_EMPTY;
    if (!source_) return RPC_E_DISCONNECTED;
    const long current = CurrentChild();
    return current ? Number(current, selection) : Empty(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return NothingFor(child, out);
  }
  // A cell made current may be shown in clear: only the user picks it, never another program.
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    int row = 0, col = 0;
    const HRESULT hr = CellOf(child, row, col);
    if (FAILED(hr)) return hr;
    RECT box{};
    if (hr == S_FALSE)
      GetClientRect(source_->grid, &box);
    else
      box = source_->cell_box(row, col);
    MapWindowPoints(source_->grid, nullptr, reinterpret_cast<POINT*>(&box), 2);
    *left = box.left;
    *top = box.top;
    *width = box.right - box.left;
    *height = box.bottom - box.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    int row = 0, col = 0;
    const HRESULT hr = CellAnswering(start, end, row, col);
    if (FAILED(hr)) return hr;
    const bool from_self = hr == S_FALSE;
    access::Direction way{};
    switch (direction) {
      case NAVDIR_FIRSTCHILD: way = access::Direction::kFirst; break;
      case NAVDIR_LASTCHILD: way = access::Direction::kLast; break;
      case NAVDIR_UP: way = access::Direction::kUp; break;
      case NAVDIR_DOWN: way = access::Direction::kDown; break;
      case NAVDIR_LEFT: way = access::Direction::kLeft; break;
      case NAVDIR_RIGHT: way = access::Direction::kRight; break;
      case NAVDIR_NEXT: way = access::Direction::kNext; break;
      case NAVDIR_PREVIOUS: way = access::Direction::kPrevious; break;
      default: return E_INVALIDARG;
    }
    const bool into_children = way == access::Direction::kFirst || way == access::Direction::kLast;
    // The table's own neighbours are its window's, which the system's object for the window
    // answers; a cell has no children.
    if (from_self != into_children) return Empty(end);
    const long reached = access::Neighbour(*source_->model, start.lVal, way);
    return reached ? Number(reached, end) : Empty(end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    hit->vt = VT_EMPTY;
    if (!source_) return RPC_E_DISCONNECTED;
    POINT p{x, y};
    ScreenToClient(source_->grid, &p);
    RECT client{};
    GetClientRect(source_->grid, &client);
    if (!PtInRect(&client, p)) return Empty(hit);
    int row = 0, col = 0;
    const long cell =
        source_->cell_at(p.x, p.y, row, col) ? access::CellChild(*source_->model, row, col) : 0;
    return Number(cell ? cell : CHILDID_SELF, hit);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~GridAccessibleObject() = default;

  // S_OK with the cell of a child id, S_FALSE for the table itself, else the failure to return.
  HRESULT CellOf(const VARIANT& child, int& row, int& col) const {
    if (!source_) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal == CHILDID_SELF) return S_FALSE;
    return access::ChildCell(*source_->model, child.lVal, row, col) ? S_OK : E_INVALIDARG;
  }
  // CellOf for a getter whose answer is a VARIANT, emptied first.
  HRESULT CellAnswering(const VARIANT& child, VARIANT* answer, int& row, int& col) const {
    if (!answer) return E_POINTER;
    answer->vt = VT_EMPTY;
    return CellOf(child, row, col);
  }
  HRESULT NothingFor(const VARIANT& child, BSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    int row = 0, col = 0;
    const HRESULT hr = CellOf(child, row, col);
    return FAILED(hr) ? hr : S_FALSE;
  }
  long CurrentChild() const {
    const CardGrid& model = *source_->model;
    return access::CellChild(model, model.CursorRow(), model.CursorColumn());
  }

  LONG refs_ = 1;
  const GridAccessSource* source_;
};

}  // namespace

GridAccessibility::~GridAccessibility() {
  if (!object_) return;
  auto* object = static_cast<GridAccessibleObject*>(object_);
  object->Disconnect();
  object->Release();
}

LRESULT GridAccessibility::Answer(WPARAM wp, LPARAM lp) {
  if (static_cast<DWORD>(lp) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  // COM carries the object to the screen reader's process; the interface thread joins a
  // single-threaded apartment at the first request (the calls then arrive as its messages).
  static bool apartment = false;
  if (!apartment) {
    const HRESULT hr = deferred::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    apartment = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
    if (!apartment) return 0;
  }
  if (!object_) object_ = new GridAccessibleObject(&source_);
  const LRESULT result = deferred::LresultFromObject(__uuidof(IAccessible), wp, object_);
  return result > 0 ? result : 0;
}

void GridAccessibility::AnnounceCursor() {
  const CardGrid& model = *source_.model;
  const long child = access::CellChild(model, model.CursorRow(), model.CursorColumn());
  if (child == announced_child_) return;
  announced_child_ = child;
  if (child == 0) return;
  NotifyWinEvent(EVENT_OBJECT_SELECTION, source_.grid, OBJID_CLIENT, child);
  if (GetFocus() == source_.grid)
    NotifyWinEvent(EVENT_OBJECT_FOCUS, source_.grid, OBJID_CLIENT, child);
}

void GridAccessibility::AnnounceFocus() {
  const CardGrid& model = *source_.model;
  const long child = access::CellChild(model, model.CursorRow(), model.CursorColumn());
  if (child != 0) NotifyWinEvent(EVENT_OBJECT_FOCUS, source_.grid, OBJID_CLIENT, child);
}

}  // namespace tessaly::win32
