// A small MSAA client, as a screen reader on Windows sees the game (built with the Windows
// version, run under Wine):
//   msaa_reader tree          the game's client area and its children, a line each: depth,
//                             role, name and description, tab-separated, UTF-8
//   msaa_reader places        the client area's top-left on the screen ("origin<TAB>x<TAB>y"),
//                             then each child with its place: role, name, left, top,
//                             width and height, tab-separated
//   msaa_reader focus         the object that has the focus: "focus<TAB>" and its name
//   msaa_reader probe         asks for what is not there, and prints each answer
//   msaa_reader listen FILE   turns the system's screen reader flag on, as a reader does,
//                             and appends to FILE what the game raises: "said<TAB>name"
//                             for an alert, "renamed<TAB>name" for a name that changed,
//                             "focused<TAB>name" for the focus coming to an object
#include <windows.h>
// After windows.h.
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    const wchar_t c = *text;
    if (c == L'\n') {
      out += " / ";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

VARIANT Child(long id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

std::string Name(IAccessible* object, long id) {
  BSTR name = nullptr;
  if (object->get_accName(Child(id), &name) != S_OK) return "";
  std::string text = Utf8(name);
  SysFreeString(name);
  return text;
}

std::string Line(IAccessible* object, long id) {
  VARIANT role;
  VariantInit(&role);
  wchar_t role_text[128] = L"";
  if (object->get_accRole(Child(id), &role) == S_OK && role.vt == VT_I4)
    GetRoleTextW(static_cast<DWORD>(role.lVal), role_text, 128);
  BSTR description = nullptr;
  std::string line = std::to_string(id == CHILDID_SELF ? 0 : 1) + "\t" + Utf8(role_text) + "\t" +
                     Name(object, id) + "\t";
  if (object->get_accDescription(Child(id), &description) == S_OK) line += Utf8(description);
  SysFreeString(description);
  return line;
}

IAccessible* GameObject() {
  const HWND window = FindWindowW(L"Zwickelspiel", nullptr);
  IAccessible* object = nullptr;
  if (!window ||
      FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

FILE* heard = nullptr;

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object_id, LONG child_id, DWORD,
                    DWORD) {
  wchar_t class_name[64] = L"";
  GetClassNameW(window, class_name, 64);
  if (std::wstring(class_name) != L"Zwickelspiel" || object_id != OBJID_CLIENT) return;
  IAccessible* object = nullptr;
  VARIANT child;
  VariantInit(&child);
  if (FAILED(AccessibleObjectFromEvent(window, object_id, child_id, &object, &child))) return;
  const std::string name = Name(object, child.vt == VT_I4 ? child.lVal : CHILDID_SELF);
  object->Release();
  const char* what = event == EVENT_SYSTEM_ALERT   ? "said"
                     : event == EVENT_OBJECT_FOCUS ? "focused"
                                                   : "renamed";
  std::fprintf(heard, "%s\t%s\n", what, name.c_str());
  std::fflush(heard);
}

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "listen" && argc > 2) {
    heard = std::fopen(argv[2], "ab");
    if (!heard) return 2;
    SystemParametersInfoW(SPI_SETSCREENREADER, TRUE, nullptr, SPIF_SENDCHANGE);
    SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, Heard, 0, 0,
                    WINEVENT_OUTOFCONTEXT);
    SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, Heard, 0, 0,
                    WINEVENT_OUTOFCONTEXT);
    SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, Heard, 0, 0,
                    WINEVENT_OUTOFCONTEXT);
    std::fprintf(heard, "listening\n");
    std::fflush(heard);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
  }
  IAccessible* object = GameObject();
  if (!object) return 1;
  if (command == "tree") {
    long count = 0;
    object->get_accChildCount(&count);
    std::printf("%s\n", Line(object, CHILDID_SELF).c_str());
    for (long id = 1; id <= count; ++id) std::printf("%s\n", Line(object, id).c_str());
  } else if (command == "places") {
    POINT origin{0, 0};
    ClientToScreen(FindWindowW(L"Zwickelspiel", nullptr), &origin);
    std::printf("origin\t%ld\t%ld\n", origin.x, origin.y);
    long count = 0;
    object->get_accChildCount(&count);
    for (long id = 1; id <= count; ++id) {
      long left = -1, top = -1, width = -1, height = -1;
      object->accLocation(&left, &top, &width, &height, Child(id));
      const std::string line = Line(object, id);
      // The line without its depth and description: role and name.
      const std::size_t start = line.find('\t') + 1;
      const std::string role_and_name = line.substr(start, line.rfind('\t') - start);
      std::printf("%s\t%ld\t%ld\t%ld\t%ld\n", role_and_name.c_str(), left, top, width, height);
    }
  } else if (command == "focus") {
    VARIANT focus;
    VariantInit(&focus);
    if (object->get_accFocus(&focus) == S_OK && focus.vt == VT_I4)
      std::printf("focus\t%s\n", Name(object, focus.lVal).c_str());
  } else if (command == "probe") {
    long count = 0;
    object->get_accChildCount(&count);
    BSTR name = nullptr;
    IDispatch* child = nullptr;
    std::printf("name of child %ld: 0x%08lx\n", count + 1,
                static_cast<unsigned long>(object->get_accName(Child(count + 1), &name)));
    std::printf("name of child -1: 0x%08lx\n",
                static_cast<unsigned long>(object->get_accName(Child(-1), &name)));
    std::printf("child %ld: 0x%08lx\n", count + 5,
                static_cast<unsigned long>(object->get_accChild(Child(count + 5), &child)));
  } else {
    return 2;
  }
  object->Release();
  return 0;
}
