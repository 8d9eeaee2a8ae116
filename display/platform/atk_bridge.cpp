// The bridge to screen readers on Linux: the words of the screen as a small tree of ATK
// objects, which the AT-SPI bridge puts on the accessibility bus. It is a module of its
// own, loaded only when a screen reader is on. Everything of GLib and ATK happens on the
// bridge's thread, which iterates GLib's default main context, the one the AT-SPI bridge
// uses (nothing else in the program uses GLib); the game's and the window's threads only
// hand words over, under a lock that nothing holds for long.
//
// The tree: the application, its frame named as the window, and in the frame the nine
// cells, the news (a status bar that has the focus while the window has it: Orca speaks a
// name change of the object with the focus as plain speech, and shows it in braille), and
// one label for every text on the screen. Every object has its place on the screen, every
// label gives its characters, and everything is German, so that a reader's review reads
// the board line by line as it is shown.
//
// Keys: the AT-SPI bridge listens to the program's keys through ATK's key event
// listeners, as a toolkit offers them; the window's thread offers each key here and waits
// for the verdict a bounded moment (KeyVerdicts), while the listeners run on the bridge's
// thread.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/platform/screen_reader.h"
#include "display/reader_text.h"

namespace {

// Events raised while the bridge registers with the accessibility bus are lost; the
// screen shown then is told once this has passed.
constexpr guint kSettleMilliseconds = 500;
constexpr std::size_t kMostPending = 256;  // words not yet taken by the bridge's thread

constexpr const char* kLanguage = "de";
constexpr int kGlyph = 8;  // each character of a text takes 8 x 8 page pixels

// Where an object lies.
enum class Place {
  Nowhere,  // the application; the news, which is shown nowhere
  Window,   // the frame: the window's client area
  Box,      // a cell or a text: its box of the page
};

// What an object of the tree knows beyond what AtkObject keeps.
struct Node {
  std::vector<AtkObject*> children;  // each holds a reference
  int index = -1;                    // in its parent
  bool showing = true;
  bool window = false;
  bool active = false;     // the window has the keyboard focus
  bool focusable = false;  // the news: it has the focus while the window has it
  Place place = Place::Nowhere;
  PageBox box;       // with Place::Box
  std::string text;  // a label's characters: its name
};

// Where the window's client area lies on the screen, and its scale. The bridge's thread.
struct Placement {
  int left = 0, top = 0, scale = 1;
} placement;

struct Accessible {
  AtkObject object;
  Node* node;
};
struct AccessibleClass {
  AtkObjectClass object_class;
};

Node* NodeOf(AtkObject* object) {
  return reinterpret_cast<Accessible*>(object)->node;
}

gint ChildCount(AtkObject* object) {
  return static_cast<gint>(NodeOf(object)->children.size());
}

// A reader may ask for any index; one out of range gets no object.
AtkObject* RefChild(AtkObject* object, gint index) {
  const Node* node = NodeOf(object);
  if (index < 0 || static_cast<std::size_t>(index) >= node->children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(node->children[index]));
}

gint IndexInParent(AtkObject* object) {
  return NodeOf(object)->index;
}

AtkObject* frame = nullptr;  // the bridge's thread only

bool WindowActive() {
  return frame && NodeOf(frame)->active;
}

AtkStateSet* StatesOf(AtkObject* object) {
  const Node* node = NodeOf(object);
  AtkStateSet* states = atk_state_set_new();
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  if (node->showing) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  if (node->window && node->active) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
  if (node->focusable) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (WindowActive()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  if (!node->text.empty()) atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
  return states;
}

const gchar* LocaleOf(AtkObject* /*object*/) {
  return kLanguage;
}

// The object's place on the screen: x, y, width, height.
struct Extents {
  gint x = 0, y = 0, width = 0, height = 0;
};

// The screen's pixels of a box of the page.
Extents OnScreen(PageBox box) {
  const int k = placement.scale;
  return {placement.left + box.left * k, placement.top + box.top * k, (box.right - box.left) * k,
          (box.bottom - box.top) * k};
}

Extents ScreenExtentsOf(const Node* node) {
  switch (node->place) {
    case Place::Window:
      return OnScreen({0, 0, PageWidth, PageHeight});
    case Place::Box:
      return OnScreen(node->box);
    case Place::Nowhere:
      break;
  }
  return {placement.left, placement.top, 0, 0};
}

// Extents in the coordinates asked for: the screen's, the window's (its client area's, as
// the frame covers just that), or the parent's (the frame's for everything in it).
Extents InCoordinates(Extents extents, const Node* node, AtkCoordType coordinates) {
  if (coordinates == ATK_XY_SCREEN || (coordinates == ATK_XY_PARENT && node->window))
    return extents;
  extents.x -= placement.left;
  extents.y -= placement.top;
  return extents;
}

// Hands extents out where a reader asked for them.
void Give(const Extents& e, gint* x, gint* y, gint* width, gint* height) {
  if (x) *x = e.x;
  if (y) *y = e.y;
  if (width) *width = e.width;
  if (height) *height = e.height;
}

void ExtentsOf(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
               AtkCoordType coordinates) {
  const Node* node = NodeOf(ATK_OBJECT(component));
  Give(InCoordinates(ScreenExtentsOf(node), node, coordinates), x, y, width, height);
}

bool Contains(const Extents& e, gint x, gint y) {
  return x >= e.x && y >= e.y && x < e.x + e.width && y < e.y + e.height;
}

AtkObject* AccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coordinates) {
  const Node* node = NodeOf(ATK_OBJECT(component));
  for (AtkObject* child : node->children) {
    const Node* child_node = NodeOf(child);
    if (Contains(InCoordinates(ScreenExtentsOf(child_node), child_node, coordinates), x, y))
      return ATK_OBJECT(g_object_ref(child));
  }
  return nullptr;
}

AtkLayer LayerOf(AtkComponent* component) {
  return NodeOf(ATK_OBJECT(component))->window ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void InitComponentInterface(gpointer interface, gpointer /*data*/) {
  auto* component = static_cast<AtkComponentIface*>(interface);
  component->get_extents = ExtentsOf;
  component->ref_accessible_at_point = AccessibleAtPoint;
  component->get_layer = LayerOf;
}

// The Text interface of a label: its characters, one line, each 8 x 8 page pixels.
const std::string& TextOf(AtkText* text) {
  return NodeOf(ATK_OBJECT(text))->text;
}

gchar* TextRange(AtkText* text, gint start, gint end) {
  return g_strdup(Characters(TextOf(text), start, end).c_str());
}

gint CountOf(AtkText* text) {
  return CharacterCount(TextOf(text));
}

gint NoCaret(AtkText* /*text*/) {
  return -1;
}

gunichar CharacterAt(AtkText* text, gint offset) {
  const std::string character = Characters(TextOf(text), offset, offset + 1);
  return character.empty() ? 0 : g_utf8_get_char(character.c_str());
}

std::optional<TextUnit> UnitOf(AtkTextGranularity granularity) {
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
      return TextUnit::Character;
    case ATK_TEXT_GRANULARITY_WORD:
      return TextUnit::Word;
    case ATK_TEXT_GRANULARITY_SENTENCE:
    case ATK_TEXT_GRANULARITY_LINE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH:
      return TextUnit::Line;
  }
  return {};
}

std::optional<TextUnit> UnitOf(AtkTextBoundary boundary) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
      return TextUnit::Character;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
      return TextUnit::Word;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
    case ATK_TEXT_BOUNDARY_LINE_START:
    case ATK_TEXT_BOUNDARY_LINE_END:
      return TextUnit::Line;
  }
  return {};
}

// The unit at `offset`: its characters, with its range. Out of range: "" at 0.
gchar* UnitText(AtkText* text, gint offset, std::optional<TextUnit> unit, gint* start, gint* end) {
  const CharacterRange range = unit ? UnitAt(TextOf(text), offset, *unit) : CharacterRange{};
  if (start) *start = range.start;
  if (end) *end = range.end;
  return TextRange(text, range.start, range.end);
}

gchar* StringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                gint* end) {
  return UnitText(text, offset, UnitOf(granularity), start, end);
}

gchar* TextAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return UnitText(text, offset, UnitOf(boundary), start, end);
}

// Nothing lies before or after the one line a label holds.
gchar* NothingBeside(AtkText* /*text*/, gint /*offset*/, AtkTextBoundary /*boundary*/, gint* start,
                     gint* end) {
  if (start) *start = 0;
  if (end) *end = 0;
  return g_strdup("");
}

// The page's box of characters [start, end) of a label, cut to its text.
PageBox CharactersBox(AtkText* text, gint start, gint end) {
  const Node* node = NodeOf(ATK_OBJECT(text));
  const int count = CharacterCount(node->text);
  start = std::clamp(start, 0, count);
  end = std::clamp(end, start, count);
  const int left = std::min(node->box.left + start * kGlyph, node->box.right);
  const int right = std::min(node->box.left + end * kGlyph, node->box.right);
  return {left, node->box.top, right, node->box.bottom};
}

void CharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coordinates) {
  const bool inside = offset >= 0 && offset < CountOf(text);
  Give(inside ? InCoordinates(OnScreen(CharactersBox(text, offset, offset + 1)),
                              NodeOf(ATK_OBJECT(text)), coordinates)
              : Extents{},
       x, y, width, height);
}

void RangeExtents(AtkText* text, gint start, gint end, AtkCoordType coordinates,
                  AtkTextRectangle* rectangle) {
  if (!rectangle) return;
  const Extents e = InCoordinates(OnScreen(CharactersBox(text, start, end)),
                                  NodeOf(ATK_OBJECT(text)), coordinates);
  *rectangle = {e.x, e.y, e.width, e.height};
}

gint OffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coordinates) {
  const gint count = CountOf(text);
  for (gint offset = 0; offset < count; ++offset) {
    gint cx, cy, cw, ch;
    CharacterExtents(text, offset, &cx, &cy, &cw, &ch, coordinates);
    if (Contains({cx, cy, cw, ch}, x, y)) return offset;
  }
  return -1;
}

AtkAttributeSet* LanguageAttributes() {
  auto* language = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  language->name = g_strdup(atk_text_attribute_get_name(ATK_TEXT_ATTR_LANGUAGE));
  language->value = g_strdup(kLanguage);
  return g_slist_prepend(nullptr, language);
}

AtkAttributeSet* RunAttributes(AtkText* text, gint /*offset*/, gint* start, gint* end) {
  if (start) *start = 0;
  if (end) *end = CountOf(text);
  return LanguageAttributes();
}

AtkAttributeSet* DefaultAttributes(AtkText* /*text*/) {
  return LanguageAttributes();
}

gint NoSelections(AtkText* /*text*/) {
  return 0;
}

gchar* NoSelection(AtkText* /*text*/, gint /*selection*/, gint* start, gint* end) {
  if (start) *start = 0;
  if (end) *end = 0;
  return nullptr;
}

void InitTextInterface(gpointer interface, gpointer /*data*/) {
  auto* text = static_cast<AtkTextIface*>(interface);
  text->get_text = TextRange;
  text->get_character_count = CountOf;
  text->get_caret_offset = NoCaret;
  text->get_character_at_offset = CharacterAt;
  text->get_text_at_offset = TextAt;
  text->get_text_before_offset = NothingBeside;
  text->get_text_after_offset = NothingBeside;
  text->get_string_at_offset = StringAt;
  text->get_character_extents = CharacterExtents;
  text->get_range_extents = RangeExtents;
  text->get_offset_at_point = OffsetAtPoint;
  text->get_run_attributes = RunAttributes;
  text->get_default_attributes = DefaultAttributes;
  text->get_n_selections = NoSelections;
  text->get_selection = NoSelection;
}

void InitInstance(GTypeInstance* instance, gpointer /*klass*/) {
  reinterpret_cast<Accessible*>(instance)->node = new Node;
}

GObjectClass* parent_class = nullptr;

void Finalize(GObject* object) {
  Node* node = NodeOf(ATK_OBJECT(object));
  for (AtkObject* child : node->children) g_object_unref(child);
  delete node;
  parent_class->finalize(object);
}

void InitClass(gpointer klass, gpointer /*data*/) {
  parent_class = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = ChildCount;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = IndexInParent;
  atk->ref_state_set = StatesOf;
  atk->get_object_locale = LocaleOf;
}

void InitWindowInterface(gpointer /*interface*/, gpointer /*data*/) {}

// Registered once a process: GLib keeps types until the end, and so the module stays.
GType AccessibleType() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(AccessibleClass);
    info.class_init = InitClass;
    info.instance_size = sizeof(Accessible);
    info.instance_init = InitInstance;
    const GType accessible =
        g_type_register_static(ATK_TYPE_OBJECT, "ZwickelspielAccessible", &info, GTypeFlags{});
    const GInterfaceInfo component{InitComponentInterface, nullptr, nullptr};
    g_type_add_interface_static(accessible, ATK_TYPE_COMPONENT, &component);
    return accessible;
  }();
  return type;
}

// An object of the same kind that also implements `interface`.
GType SubtypeWith(const char* name, GType interface, GInterfaceInitFunc init) {
  GTypeInfo info{};
  info.class_size = sizeof(AccessibleClass);
  info.instance_size = sizeof(Accessible);
  const GType type = g_type_register_static(AccessibleType(), name, &info, GTypeFlags{});
  const GInterfaceInfo interface_info{init, nullptr, nullptr};
  g_type_add_interface_static(type, interface, &interface_info);
  return type;
}

// A text on the screen, which gives its characters.
GType TextType() {
  static const GType type = SubtypeWith("ZwickelspielText", ATK_TYPE_TEXT, InitTextInterface);
  return type;
}

// The frame, a window, whose activation a reader follows.
GType WindowType() {
  static const GType type = SubtypeWith("ZwickelspielWindow", ATK_TYPE_WINDOW, InitWindowInterface);
  return type;
}

AtkObject* NewObject(GType type, AtkRole role, const std::string& name) {
  AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  atk_object_set_name(object, name.c_str());
  return object;
}

// Adds `child` as the last child of `parent`, taking the caller's reference.
void AddChild(AtkObject* parent, AtkObject* child, bool announce) {
  Node* node = NodeOf(parent);
  NodeOf(child)->index = static_cast<int>(node->children.size());
  node->children.push_back(child);
  atk_object_set_parent(child, parent);
  if (announce) g_signal_emit_by_name(parent, "children-changed::add", NodeOf(child)->index, child);
}

void RemoveLastChild(AtkObject* parent) {
  Node* node = NodeOf(parent);
  AtkObject* child = node->children.back();
  node->children.pop_back();
  NodeOf(child)->showing = false;
  g_signal_emit_by_name(parent, "children-changed::remove",
                        static_cast<gint>(node->children.size()), child);
  g_object_unref(child);
}

void Rename(AtkObject* object, const std::string& name) {
  const gchar* old = atk_object_get_name(object);
  if (!old || name != old) atk_object_set_name(object, name.c_str());
}

// A label's words: its name and its characters, at its place.
AtkObject* NewLabel(const std::string& text, PageBox box) {
  const std::string words = WithoutEllipses(text);
  AtkObject* label = NewObject(TextType(), ATK_ROLE_LABEL, words);
  NodeOf(label)->place = Place::Box;
  NodeOf(label)->box = box;
  NodeOf(label)->text = words;
  return label;
}

void Relabel(AtkObject* label, const std::string& text, PageBox box) {
  Node* node = NodeOf(label);
  const std::string words = WithoutEllipses(text);
  node->box = box;
  if (node->text == words) return;
  const int old_count = CharacterCount(node->text);
  node->text = words;
  g_signal_emit_by_name(label, "text-changed::delete", 0, old_count);
  g_signal_emit_by_name(label, "text-changed::insert", 0, CharacterCount(words));
  Rename(label, words);
}

// The listeners the AT-SPI bridge adds for the program's keys, by id. Added and called on
// the bridge's thread; the count tells the window's thread whether to offer keys at all.
struct KeyListener {
  guint id;
  AtkKeySnoopFunc listener;
  gpointer data;
};
std::vector<KeyListener> key_listeners;
std::atomic<int> key_listener_count{0};
guint last_key_listener = 0;

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  key_listeners.push_back({++last_key_listener, listener, data});
  key_listener_count = static_cast<int>(key_listeners.size());
  return last_key_listener;
}

void RemoveKeyListener(guint id) {
  std::erase_if(key_listeners, [id](const KeyListener& k) { return k.id == id; });
  key_listener_count = static_cast<int>(key_listeners.size());
}

// The AT-SPI bridge hands a key on over the accessibility bus, on the connection it shares
// with libatspi. When that bus goes away it drops its connection, and when the bus's name
// comes back without a bus to reach it listens to keys again with none: a key handed to it
// then ends the process (it sets up the missing connection with GLib, and that is fatal).
// So keys go to the listeners only while the shared connection stands.
bool AccessibilityBusConnected() {
  DBusConnection* bus = atspi_get_a11y_bus();
  return bus && dbus_connection_get_is_connected(bus);
}

// Offers a key to every listener, as a toolkit does: consumed when any of them consumed it.
bool OfferToListeners(const ReaderKey& key) {
  if (!AccessibilityBusConnected()) return false;
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.state;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(key.text.size());
  std::string text = key.text;
  event.string = text.data();
  event.keycode = key.keycode;
  event.timestamp = key.time;
  bool consumed = false;
  // A copy: a listener may remove itself.
  const std::vector<KeyListener> listeners = key_listeners;
  for (const KeyListener& k : listeners) consumed |= k.listener(&event, k.data) != 0;
  return consumed;
}

AtkObject* root = nullptr;  // the bridge's thread only: the AT-SPI bridge asks for it there

AtkObject* Root() {
  return root;
}
const gchar* ToolkitName() {
  return "Zwickelspiel";
}
const gchar* ToolkitVersion() {
  return "1";
}

class AtkScreenReaderBridge final : public ScreenReaderBridge {
 public:
  AtkScreenReaderBridge(const std::string& title, const ScreenWords& shown)
      : title_(title), latest_(shown), context_(g_main_context_ref(g_main_context_default())) {
    thread_ = std::thread([this] { Run(); });
  }

  ~AtkScreenReaderBridge() override {
    if (thread_.joinable()) thread_.join();
    g_main_context_unref(context_);
  }

  void Show(const ScreenWords& words) override {
    std::lock_guard guard(lock_);
    if (finished_) return;
    if (pending_.size() == kMostPending) pending_.erase(pending_.begin());
    pending_.push_back(words);
    Wake();
  }

  void Focused(bool focused) override {
    std::lock_guard guard(lock_);
    focused_ = focused;
    focus_changed_ = true;
    Wake();
  }

  void Placed(int left, int top, int scale) override {
    std::lock_guard guard(lock_);
    placed_ = {left, top, scale};
    Wake();
  }

  bool OfferKey(const ReaderKey& key) override {
    if (key_listener_count == 0) return false;
    return verdicts_.Offer([&](std::uint64_t serial) {
      std::lock_guard guard(lock_);
      key_ = key;
      key_serial_ = serial;
      Wake();
    });
  }

  bool Stop(std::chrono::milliseconds patience) override {
    verdicts_.Close();
    std::unique_lock guard(lock_);
    quit_ = true;
    Wake();
    if (!finished_changed_.wait_for(guard, patience, [this] { return finished_; })) {
      thread_.detach();
      return false;
    }
    guard.unlock();
    thread_.join();
    return true;
  }

 private:
  // Has the bridge's thread take what was handed over; the caller holds lock_.
  void Wake() {
    if (woken_ || finished_) return;
    woken_ = true;
    GSource* source = g_idle_source_new();
    // Before the bridge's own work: a key waits for its verdict.
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(source, &AtkScreenReaderBridge::TakeHandedOver, this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  static gboolean TakeHandedOver(gpointer self) {
    static_cast<AtkScreenReaderBridge*>(self)->TakeHandedOver();
    return G_SOURCE_REMOVE;
  }

  static gboolean Settled(gpointer self) {
    auto* bridge = static_cast<AtkScreenReaderBridge*>(self);
    bridge->TakeHandedOver();  // not settled yet: keeps the newest words alone
    bridge->settled_ = true;
    bridge->Activate(bridge->focused_seen_);
    // What the screen showed before the reader could hear of it, as if it came now.
    bridge->Apply(bridge->latest_, true);
    return G_SOURCE_REMOVE;
  }

  void TakeHandedOver() {
    std::vector<ScreenWords> pending;
    std::optional<ReaderKey> key;
    std::uint64_t key_serial;
    bool focus_changed, focused, quit;
    {
      std::lock_guard guard(lock_);
      woken_ = false;
      pending.swap(pending_);
      key.swap(key_);
      key_serial = key_serial_;
      focus_changed = focus_changed_;
      focus_changed_ = false;
      focused = focused_;
      quit = quit_;
      placement.left = placed_.left;
      placement.top = placed_.top;
      placement.scale = placed_.scale;
    }
    if (quit) {
      g_main_loop_quit(loop_);
      return;
    }
    if (key) verdicts_.Answer(key_serial, OfferToListeners(*key));
    focused_seen_ = focused;
    if (!settled_) {
      if (!pending.empty()) latest_ = pending.back();
      return;
    }
    if (focus_changed) Activate(focused);
    for (const ScreenWords& words : pending) Apply(words, false);
  }

  // The window gained or lost the focus: the news has it while the window has it.
  void Activate(bool active) {
    Node* node = NodeOf(frame);
    if (node->active == active) return;
    node->active = active;
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
    atk_object_notify_state_change(news_, ATK_STATE_FOCUSED, active);
  }

  // Shows `words` in the tree and says what came since the words before (all of them
  // when `from_nothing`).
  void Apply(const ScreenWords& words, bool from_nothing) {
    const std::vector<std::string> news =
        NewsBetween(from_nothing ? ScreenWords{} : latest_, words);
    latest_ = words;
    for (int cell = 0; cell < 9; ++cell) Rename(cells_[cell], CellName(words, cell));
    const std::size_t fixed = cells_.size() + 1;  // the cells and the news
    Node* node = NodeOf(frame);
    while (node->children.size() > fixed + words.texts.size()) RemoveLastChild(frame);
    for (std::size_t i = 0; i < words.texts.size(); ++i) {
      const PageBox box = i < words.places.size() ? words.places[i] : PageBox{};
      if (fixed + i < node->children.size()) {
        Relabel(node->children[fixed + i], words.texts[i], box);
      } else {
        AddChild(frame, NewLabel(words.texts[i], box), true);
      }
    }
    if (news.empty()) return;
    std::string said;
    for (const std::string& item : news) said += (said.empty() ? "" : "\n") + item;
    Announce(WithoutEllipses(said));
  }

  // A reader speaks a name change of the object with the focus, once for each new name.
  void Announce(const std::string& said) {
    const gchar* old = atk_object_get_name(news_);
    if (old && said == old) atk_object_set_name(news_, "");
    atk_object_set_name(news_, said.c_str());
  }

  void BuildTree() {
    root = NewObject(AccessibleType(), ATK_ROLE_APPLICATION, "zwickelspiel");
    frame = NewObject(WindowType(), ATK_ROLE_FRAME, WithoutEllipses(title_));
    NodeOf(frame)->window = true;
    NodeOf(frame)->place = Place::Window;
    AddChild(root, frame, false);
    const ScreenWords nothing;
    for (int cell = 0; cell < 9; ++cell) {
      cells_[cell] = NewObject(AccessibleType(), ATK_ROLE_TABLE_CELL, CellName(nothing, cell));
      atk_object_set_description(cells_[cell], CellDescription(cell).c_str());
      NodeOf(cells_[cell])->place = Place::Box;
      NodeOf(cells_[cell])->box = CellBox(cell);
      AddChild(frame, cells_[cell], false);
    }
    news_ = NewObject(AccessibleType(), ATK_ROLE_STATUSBAR, "");
    NodeOf(news_)->focusable = true;
    AddChild(frame, news_, false);
  }

  void Run() {
    loop_ = g_main_loop_new(context_, FALSE);
    BuildTree();
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    util->add_key_event_listener = AddKeyListener;
    util->remove_key_event_listener = RemoveKeyListener;
    if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
      GSource* settle = g_timeout_source_new(kSettleMilliseconds);
      g_source_set_callback(settle, &AtkScreenReaderBridge::Settled, this, nullptr);
      g_source_attach(settle, context_);
      g_source_unref(settle);
      {
        std::lock_guard guard(lock_);
        if (quit_) g_main_loop_quit(loop_);
      }
      g_main_loop_run(loop_);
      atk_bridge_adaptor_cleanup();
    }
    key_listeners.clear();
    key_listener_count = 0;
    g_object_unref(root);  // and with it the whole tree
    root = nullptr;
    frame = nullptr;
    g_type_class_unref(util);
    g_main_loop_unref(loop_);
    std::lock_guard guard(lock_);
    finished_ = true;
    pending_.clear();
    finished_changed_.notify_all();
  }

  const std::string title_;
  ScreenWords latest_;  // the bridge's thread only, once started
  GMainContext* const context_;
  std::thread thread_;
  KeyVerdicts verdicts_{kReaderKeyPatience};

  // The bridge's thread only.
  GMainLoop* loop_ = nullptr;
  std::array<AtkObject*, 9> cells_{};
  AtkObject* news_ = nullptr;
  bool settled_ = false;
  bool focused_seen_ = false;

  std::mutex lock_;  // guards what follows
  std::condition_variable finished_changed_;
  std::vector<ScreenWords> pending_;
  std::optional<ReaderKey> key_;  // handed over, its verdict awaited
  std::uint64_t key_serial_ = 0;
  Placement placed_;
  bool woken_ = false;
  bool focused_ = false;
  bool focus_changed_ = false;
  bool quit_ = false;
  bool finished_ = false;
};

}  // namespace

extern "C" ScreenReaderBridge* zw_start_screen_reader_bridge(const char* title,
                                                             const ScreenWords* shown) {
  return new AtkScreenReaderBridge(title, *shown);
}
